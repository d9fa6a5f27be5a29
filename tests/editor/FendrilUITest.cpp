#include "editor/FFTGraphView.h"
#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"
#include "editor/LFOUI.h"
#include "support/DesktopInput.h"
#include "support/PanelScene.h"
#include "support/MessageLoopWaits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    // Windows without pointer input stay clear of where the input tests of
    // other test processes on the same display click.
    const juce::Point<int> quietCorner { 1380, 700 };

    enum { enabledIndex = 0, mixIndex, freqIndex, resIndex, lfoFreqIndex, lfoAmountIndex, warpIndex, phaseIndex };

    /** Plays a 48 kHz stereo signal (a chord of three sines and a little
        noise) through the processor in real time, block by block, on a
        thread of its own. */
    struct AudioThread
    {
        explicit AudioThread (FendrilProcessor& p) : processor (p)
        {
            worker = std::thread ([this]
            {
                juce::AudioBuffer<float> block (2, blockSize);
                juce::MidiBuffer midi;
                juce::Random noise (7);
                juce::int64 n = 0;

                while (! stop.load())
                {
                    for (int i = 0; i < blockSize; ++i, ++n)
                    {
                        const auto t = (float) n / 48000.0f;
                        auto v = 0.0f;
                        for (auto hz : { 110.0f, 440.0f, 2500.0f })
                            v += 0.2f * std::sin (juce::MathConstants<float>::twoPi * hz * t);
                        v += 0.05f * (noise.nextFloat() - 0.5f);
                        block.setSample (0, i, v);
                        block.setSample (1, i, v);
                    }
                    processor.processBlock (block, midi);
                    ++blocks;
                    std::this_thread::sleep_for (std::chrono::microseconds (blockSize * 1000000 / 48000));
                }
            });
        }

        ~AudioThread() { stop = true; worker.join(); }

        static constexpr int blockSize = 512;
        FendrilProcessor& processor;
        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        std::thread worker;
    };

    FFTGraphView& analyserOf (FendrilUI& panel)
    {
        return *dynamic_cast<FFTGraphView*> (panel.getChart().getAnalyserView());
    }
}

TEST (FendrilUI, LaysOutTheChartTheLfoAndOneSliderPerParameter)
{
    PanelScene s;
    auto& panel = *s.panel;
    EXPECT_EQ (panel.getName(), "tt filter control");
    ASSERT_EQ (panel.getNumSliders(), 8);

    EXPECT_EQ (panel.getChart().getBounds(), juce::Rectangle<int> (15, 0, 313, 297));
    EXPECT_EQ (panel.getLfoGraph().getBounds(), juce::Rectangle<int> (347, 0, 153, 104));

    struct Case { int index; juce::Rectangle<int> bounds; const char* name; };
    const Case cases[] = {
        { enabledIndex, {}, "Enabled" },
        { mixIndex, { 332, 297, 168, 15 }, "Mix" },
        { freqIndex, { 15, 297, 313, 15 }, "Freq" },
        { resIndex, { 0, 0, 15, 297 }, "Res" },
        { lfoFreqIndex, { 347, 104, 153, 15 }, "LFO Freq" },
        { lfoAmountIndex, { 332, 0, 15, 104 }, "LFO %" },
        { warpIndex, { 347, 119, 76, 15 }, "Warp" },
        { phaseIndex, { 423, 119, 76, 15 }, "Phase" },
    };

    for (const auto& c : cases)
    {
        auto* slider = panel.getSlider (c.index);
        if (c.bounds.isEmpty())
            EXPECT_EQ (slider->getWidth(), 0) << c.name << " has no place";
        else
            EXPECT_EQ (slider->getBounds(), c.bounds) << c.name;
        EXPECT_EQ (slider->getName(), c.name);
        EXPECT_EQ (slider->getMidiParam(), s.processor.getParam (c.index)) << c.name;
    }

    // The choosers start visible, the type chooser in front of the analyser.
    auto& chart = panel.getChart();
    EXPECT_TRUE (chart.typeCombo.isVisible());
    EXPECT_EQ (chart.getIndexOfChildComponent (&chart.typeCombo), chart.getNumChildComponents() - 1);
    EXPECT_EQ (chart.typeCombo.getBounds(), juce::Rectangle<int> (271, 2, 40, 20));
    EXPECT_EQ (chart.getAnalyserView()->getBounds(), juce::Rectangle<int> (3, 3, 307, 291));
    EXPECT_TRUE (panel.getLfoGraph().waveChooser.isVisible());
    EXPECT_EQ (panel.getLfoGraph().waveChooser.getBounds(), juce::Rectangle<int> (111, 2, 40, 20));
}

TEST (FendrilUI, ChangesOfTheProcessorReachTheChoosersWithoutComingBack)
{
    PanelScene s;
    auto& generator = s.processor.getLfoProcessor().generator;
    auto& chart = s.panel->getChart();

    generator.setWaveType (WaveGenerator::square);
    s.processor.setFilterType (6);
    pumpMessagesUntil ([&] { return s.panel->getLfoGraph().waveChooser.getSelectedIndex() == WaveGenerator::square
                                    && chart.typeCombo.getSelectedIndex() == 5; }, 20000);
    EXPECT_EQ (s.panel->getLfoGraph().waveChooser.getSelectedIndex(), WaveGenerator::square);
    EXPECT_EQ (chart.typeCombo.getSelectedIndex(), 5);

    // Two changes in a row from elsewhere (two presets loaded quickly): the
    // chooser's echo of the first arrives after the second and must not undo it.
    s.processor.setFilterType (2);
    generator.setWaveType (WaveGenerator::sawUp);
    juce::MessageManager::callAsync ([&]
    {
        // Runs after the panel showed the first change, before the choosers' echoes.
        generator.setWaveType (WaveGenerator::sine);
        s.processor.setFilterType (8);
    });
    pumpMessagesUntil ([&] { return chart.typeCombo.getSelectedIndex() == 7
                                    && s.panel->getLfoGraph().waveChooser.getSelectedIndex() == WaveGenerator::sine; }, 20000);
    runPostedMessages(); // the choosers' late echoes, which must change nothing
    pumpMessages (60);
    EXPECT_EQ (s.processor.getFilterType(), 8);
    EXPECT_EQ (chart.typeCombo.getSelectedIndex(), 7);
    EXPECT_EQ (generator.getWaveType(), WaveGenerator::sine);
    EXPECT_EQ (s.panel->getLfoGraph().waveChooser.getSelectedIndex(), WaveGenerator::sine);
}

// With audio playing and "LFO %" up, the message thread paints the panel while
// the audio thread runs the filter, the LFO and the analyser feed. The frames
// are saved for people to look at.
TEST (FendrilUI, PanelFollowsTheAudioThreadWhileItPlays)
{
    PanelScene s;
    auto& panel = *s.panel;
    std::unique_ptr<TestWindow> window;
    if (hasDisplay())
        window = std::make_unique<TestWindow> (panel, quietCorner);

    s.param (freqIndex).setRealValue (1200.0f);
    s.param (resIndex).setValueNormalised (0.8f, true, 0.0);
    s.param (lfoFreqIndex).setRealValue (2.0f);
    s.param (lfoAmountIndex).setValueNormalised (1.0f, true, 0.0);
    auto& analyser = analyserOf (panel);

    juce::Array<juce::Rectangle<float>> curves;
    juce::Array<float> cutoffs;
    const auto sweepRatio = [&]
    {
        const auto [low, high] = std::minmax_element (cutoffs.begin(), cutoffs.end());
        return cutoffs.isEmpty() ? 0.0f : *high / *low;
    };
    const auto curveMoves = [&]
    {
        int moved = 0;
        for (int i = 1; i < curves.size(); ++i)
            moved += curves[i] != curves[i - 1] ? 1 : 0;
        return moved;
    };
    const auto analyserFollows = [&]
    {
        return analyser.getLevel() > 0.0f && countPaintedPixels (analyser.getImage(), {}, 20) > 500;
    };

    {
        // A frame every few blocks of audio (about 60 ms of playing), however
        // slowly the machine runs them; on until the LFO has swept the cutoff.
        AudioThread audio (s.processor);
        for (int frame = 0; frame < 200; ++frame)
        {
            const auto blocksBefore = audio.blocks.load();
            ASSERT_TRUE (pumpMessagesUntil ([&] { return audio.blocks.load() >= blocksBefore + 6; }, 20000));
            runPostedMessages();
            if (window == nullptr)
                analyser.advanceFade (juce::Time::getMillisecondCounter());

            const auto image = renderComponent (panel);
            curves.add (panel.getChart().getResponsePath().getBounds());
            cutoffs.add ((float) s.processor.getFilterCopy().getParam (1));
            if (frame % 3 == 2 && frame < 12)
                saveSnapshot (image, "panel-playing-" + juce::String (frame / 3 + 1));

            if (frame >= 11 && sweepRatio() > 1.5f && curveMoves() > 4 && analyserFollows())
                break;
        }
        EXPECT_GT (audio.blocks.load(), 20);
    }

    // The LFO sweeps the cutoff, and the curve moves with it.
    EXPECT_GT (sweepRatio(), 1.5f);
    EXPECT_GT (curveMoves(), 4);

    // The analyser follows the signal: its trail image holds the curve.
    EXPECT_GT (analyser.getLevel(), 0.0f);
    EXPECT_GT (countPaintedPixels (analyser.getImage(), {}, 20), 500);

    // The LFO strip has drawn a wave across its width.
    auto& strip = panel.getLfoGraph();
    const auto field = findSkinColour (strip, SkinPalette::fieldColourId);
    int columnsWithCurve = 0;
    for (int x = 0; x < strip.getImage().getWidth(); x += 4)
        for (int y = 0; y < strip.getImage().getHeight(); ++y)
            if (! coloursNear (pixelAt (strip.getImage(), x, y), field, 10))
            {
                ++columnsWithCurve;
                break;
            }
    EXPECT_GT (columnsWithCurve, strip.getImage().getWidth() / 8);

    // Stopped: the panel still paints, and a still "LFO %" of 0 shows no ring.
    s.param (lfoAmountIndex).setValueNormalised (0.0f, true, 0.0);
    saveSnapshot (renderComponent (panel), "panel-stopped");
}

TEST (FendrilUI, SnapshotsOfTheMainStates)
{
    PanelScene s;
    auto& panel = *s.panel;

    // Every state is drawn (no blank picture), and differs from the one before.
    juce::Image previous;
    const auto snapshot = [&previous] (const juce::Image& picture, const juce::String& name)
    {
        saveSnapshot (picture, name);
        EXPECT_GT (countInkPixels (picture), picture.getWidth() * picture.getHeight() / 50) << name;

        if (previous.isValid() && previous.getBounds() == picture.getBounds())
        {
            int changed = 0;
            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < picture.getWidth(); ++x)
                    changed += coloursNear (pixelAt (previous, x, y), pixelAt (picture, x, y), 8) ? 0 : 1;
            EXPECT_GT (changed, 50) << name << " looks like the state before it";
        }
        previous = picture;
    };

    snapshot (renderComponent (panel), "panel-opened");

    // Types with icons of their own, and the ones without.
    for (int type : { 2, 4, 6, 9 })
    {
        s.processor.setFilterType (type);
        s.param (freqIndex).setValueNormalised (0.45f, true, 0.0);
        s.param (resIndex).setValueNormalised (0.75f, true, 0.0);
        pumpMessages (60);
        snapshot (renderComponent (panel), "panel-type-" + juce::String (type));
    }

    // Chooser hidden (after the pointer left) and the panel at twice the scale.
    panel.getChart().typeCombo.setVisible (false);
    panel.getLfoGraph().waveChooser.setVisible (false);
    snapshot (renderComponent (panel), "panel-choosers-hidden");
    snapshot (renderComponent (panel, 2.0f), "panel-scaled-2x");
}

TEST (LFOUI, ShowsTheWaveAndSevenSlidersInATestWindow)
{
    ScopedDefaultSkin skin;
    HostHarness::TestPlayHead head;
    WaveGenProcessor lfo;
    lfo.setPlayHead (&head);
    lfo.prepareToPlay (48000.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> made (lfo.createEditor());
    auto* editor = dynamic_cast<LFOUI*> (made.get());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 300);
    EXPECT_EQ (editor->getHeight(), 200);
    ASSERT_EQ (editor->getNumSliders(), 7);

    EXPECT_EQ (editor->getGraph().getBounds(), juce::Rectangle<int> (0, 5, 300, 95));
    EXPECT_EQ (editor->getSlider (0)->getBounds(), juce::Rectangle<int> (0, 100, 42, 100));
    EXPECT_EQ (editor->getSlider (6)->getBounds(), juce::Rectangle<int> (257, 100, 42, 100));
    EXPECT_EQ (editor->getGraph().xParameter, lfo.getParam (0));
    EXPECT_EQ (editor->getGraph().yParameter, lfo.getParam (1));
    EXPECT_TRUE (editor->getGraph().waveChooser.isVisible());
    EXPECT_EQ (editor->getGraph().waveChooser.getSelectedIndex(), lfo.generator.getWaveType());

    std::unique_ptr<TestWindow> window;
    if (hasDisplay())
        window = std::make_unique<TestWindow> (*editor, quietCorner);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 60; ++i)
    {
        lfo.processBlock (block, midi);
        if (i % 10 == 9)
            renderComponent (*editor);
    }
    saveSnapshot (renderComponent (*editor), "lfo-editor");

    std::unique_ptr<juce::Component> content (lfo.createUIComponent());
    EXPECT_NE (dynamic_cast<LFOUI*> (content.get()), nullptr);
}

TEST (LFOUI, TheWaveDisplayCoversNoSliderAtAnySize)
{
    ScopedDefaultSkin skin;
    WaveGenProcessor lfo;
    std::unique_ptr<juce::AudioProcessorEditor> made (lfo.createEditor());
    auto* editor = dynamic_cast<LFOUI*> (made.get());
    ASSERT_NE (editor, nullptr);

    for (const auto size : { juce::Point<int> (300, 200), { 200, 133 }, { 450, 300 }, { 600, 400 } })
    {
        editor->setSize (size.x, size.y);
        for (int i = 0; i < editor->getNumSliders(); ++i)
            EXPECT_FALSE (editor->getGraph().getBounds().intersects (editor->getSlider (i)->getBounds()))
                << size.toString() << ": slider " << i << " at " << editor->getSlider (i)->getBounds().toString();
    }
}
