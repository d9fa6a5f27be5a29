#include "dsp/FendrilProcessor.h"
#include "editor/BV_Button.h"
#include "editor/BV_Slider.h"
#include "editor/ParameterEditor.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    constexpr int freqIndex = 2, resIndex = 3, blockSize = 256, numBlocks = 300;

    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::Point<float> down)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
                 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, 1, false };
    }

    /** Runs blocks on an "audio" thread: the parameter LFO moves "Freq", and a
        host automates "Res" the way JUCE's VST3 wrapper does, notifying the
        parameter's listeners on that thread. Returns the thread's allocations
        inside the blocks and inside the host writes. Runs its blocks until
        the widgets have drawn enough frames alongside (a slow build draws
        fewer per block). */
    struct AudioThread
    {
        explicit AudioThread (FendrilProcessor& p) : processor (p)
        {
            worker = std::thread ([this]
            {
                juce::AudioBuffer<float> block (2, blockSize);
                juce::MidiBuffer midi;
                auto& res = *processor.getParam (resIndex);

                for (int i = 0; (i < numBlocks || ! enoughFrames.load()) && ! stop.load(); ++i)
                {
                    block.clear();
                    {
                        const RealtimeProbe probe;
                        processor.processBlock (block, midi);
                        blockAllocations += probe.allocations();
                    }
                    {
                        const RealtimeProbe probe;
                        res.setValueNotifyingHost ((float) (i % 100) / 100.0f);
                        hostWriteAllocations += probe.allocations();
                    }
                    std::this_thread::sleep_for (std::chrono::microseconds (300));
                }
                done = true;
            });
        }

        ~AudioThread() { stop = true; worker.join(); }

        FendrilProcessor& processor;
        std::atomic<bool> stop { false }, done { false }, enoughFrames { false };
        long blockAllocations = 0, hostWriteAllocations = 0;
        std::thread worker;
    };

    void prepare (FendrilProcessor& p)
    {
        p.prepareToPlay (48000.0, blockSize);
        p.getParam (freqIndex)->getAutomator()->setEnabled (true);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < 4; ++i)
            p.processBlock (block, midi); // first-block work done before measuring
        pumpMessages (50);
    }
}

TEST (ParameterWidgetsRace, SlidersDraggedWhileTheAudioThreadAutomatesAddNoAllocation)
{
    ScopedDefaultSkin skin;

    // Without widgets: what the audio road allocates on its own.
    long baseline = 0;
    {
        FendrilProcessor p;
        prepare (p);
        AudioThread audio (p);
        audio.enoughFrames = true;
        while (! audio.done.load())
            pumpMessages (5);
        baseline = audio.blockAllocations;
    }

    FendrilProcessor p;
    prepare (p);

    juce::Component panel;
    BV_Slider bar (p.getParam (freqIndex)), knob (p.getParam (resIndex));
    BV_Button button (p.getParam (0));
    for (juce::Component* c : { (juce::Component*) &bar, (juce::Component*) &knob, (juce::Component*) &button })
        panel.addAndMakeVisible (c);
    bar.setBounds (0, 0, 200, 30);
    knob.setBounds (0, 40, 80, 80);
    button.setBounds (100, 40, 40, 20);
    panel.setSize (220, 130);

    AudioThread audio (p);
    int frames = 0;
    while (! audio.done.load())
    {
        // The user drags both sliders while the LFO and the host move them.
        for (auto* s : { &bar, &knob })
        {
            const juce::Point<float> down (10.0f, 10.0f);
            s->mouseDown (mouseAt (*s, down, down));
            for (int x = 20; x < 180; x += 40)
                s->mouseDrag (mouseAt (*s, { (float) x, 12.0f }, down));
            s->mouseUp (mouseAt (*s, { 180.0f, 12.0f }, down));
        }

        renderComponent (panel);
        pumpMessages (5);
        if (++frames > 5)
            audio.enoughFrames = true;
    }

    EXPECT_GT (frames, 5);
    EXPECT_EQ (audio.hostWriteAllocations, 0) << "host automation reaches the widgets without allocating";
    EXPECT_LE (audio.blockAllocations, baseline) << "the widgets add no allocation to the audio blocks";
    EXPECT_FALSE (bar.isDragging());
}

// Controllers arrive on the audio thread while the slider learns: the audio
// thread maps the first and feeds the monitor's queue, while the message
// thread repaints the slider's glow, the monitor and the mapping list.
TEST (ParameterWidgetsRace, LearningOnTheAudioThreadWhileTheSliderAndMonitorRepaint)
{
    ScopedDefaultSkin skin;
    FendrilProcessor p;
    HostHarness::TestPlayHead playHead;
    p.setPlayHead (&playHead);
    p.prepareToPlay (48000.0, blockSize);
    auto& freq = *p.getParam (freqIndex);
    freq.clearMappings();

    juce::Component panel;
    BV_Slider bar (&freq);
    ParameterEditor editor (&freq);
    panel.addAndMakeVisible (bar);
    panel.addAndMakeVisible (editor);
    bar.setBounds (0, 0, 200, 30);
    editor.setTopLeftPosition (0, 40);
    panel.setSize (ParameterEditor::width, ParameterEditor::height + 40);

    BV_Slider::menuItemChosenCallback (MidiLearner::learnItemId, &bar);
    ASSERT_TRUE (freq.isLearning());

    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, blockSize);
        for (int i = 0; i < 200; ++i)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, i % 128), 0);
            block.clear();
            p.processBlock (block, midi);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        done = true;
    });

    while (! done.load())
    {
        renderComponent (panel);
        pumpMessages (5);
    }
    audio.join();
    pumpMessages (2 * MidiMonitor::refreshMs);

    EXPECT_FALSE (freq.isLearning());
    ASSERT_TRUE (freq.hasMappings());
    EXPECT_EQ (freq.getMappings()[0].message.getControllerNumber(), 21);
    EXPECT_TRUE (editor.monitor.getMessageInRow (0).isController());
    EXPECT_EQ (bar.getComponentEffect(), nullptr) << "the learn glow is gone";
}
