#include "dsp/FendrilProcessor.h"
#include "editor/ParameterEditor.h"
#include "support/DesktopInput.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int freqIndex = 2;

    void sendMidi (FendrilProcessor& p, const juce::MidiMessage& m)
    {
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        juce::MidiBuffer midi;
        midi.addEvent (m, 0);
        p.processBlock (block, midi);
    }

    juce::MouseEvent pressAt (juce::Component& c, int y)
    {
        const juce::Point<float> p (10.0f, (float) y);
        return { juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false };
    }
}

TEST (ParameterEditor, RangeThumbsAreProportionsOfTheFullRange)
{
    ScopedDefaultSkin skin;
    FendrilProcessor processor;
    auto& freq = *processor.getParam (freqIndex);
    freq.setRange (200.0f, 20000.0f);

    ParameterEditor editor (&freq);
    EXPECT_EQ (editor.rangeSlider.getMinimum(), 0.0);
    EXPECT_EQ (editor.rangeSlider.getMaximum(), 1.0);
    EXPECT_NEAR (editor.rangeSlider.getMinValue(), freq.getFullRange().convertTo0to1 (200.0f), 1.0e-6);
    EXPECT_EQ (editor.rangeSlider.getMaxValue(), 1.0);
    EXPECT_EQ (freq.getCurrentRange().start, 200.0f) << "placing the thumbs changes nothing";

    EXPECT_EQ (editor.monitor.getBounds(), juce::Rectangle<int> (4, 120, 202, 200));
    EXPECT_EQ (editor.mapList.getBounds(), juce::Rectangle<int> (210, 120, 202, 200));
}

TEST (ParameterEditorMouse, DraggingAThumbNarrowsTheRangeWhereItWasDropped)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";

    ScopedDefaultSkin skin;
    FendrilProcessor processor;
    auto& freq = *processor.getParam (freqIndex);
    freq.setRealValue (8000.0f);
    const auto full = freq.getFullRange();

    ParameterEditor editor (&freq);
    DesktopInput input;
    ASSERT_TRUE (input.isAvailable());
    TestWindow window (editor);

    const auto& slider = editor.rangeSlider;
    input.drag (DesktopInput::at (slider, { 2, 10 }), DesktopInput::at (slider, { 25, 10 }));

    const auto lo = slider.getMinValue();
    EXPECT_GT (lo, 0.05);
    EXPECT_LT (lo, 0.5);
    EXPECT_NEAR (freq.getCurrentRange().start, full.convertFrom0to1 ((float) lo), 1.0f);
    EXPECT_NEAR (freq.getCurrentRange().end, 20000.0f, 0.5f);
    EXPECT_FLOAT_EQ (freq.getRealValue(), 8000.0f) << "the cutoff stays where it was";
}

TEST (ParameterEditorMouse, LearnsTheControllerPickedInTheMonitorThroughTheMidiStage)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";

    ScopedDefaultSkin skin;
    FendrilProcessor processor;
    HostHarness::TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, 64);
    auto& freq = *processor.getParam (freqIndex);
    freq.clearMappings();

    ParameterEditor editor (&freq);
    DesktopInput input;
    ASSERT_TRUE (input.isAvailable());
    TestWindow window (editor);

    // Right after opening nothing is picked, and "learn" maps nothing.
    input.click (DesktopInput::centreOf (editor.learnButton));
    EXPECT_FALSE (freq.hasMappings());

    sendMidi (processor, juce::MidiMessage::controllerEvent (1, 21, 2));
    sendMidi (processor, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));
    pumpMessages (250);

    // The controller is the second newest: the second row.
    ASSERT_TRUE (editor.monitor.getMessageInRow (1).isController()) << editor.monitor.getMessageInRow (1).getDescription();
    input.click (DesktopInput::at (editor.monitor, { 50, 30 }));
    EXPECT_TRUE (editor.monitor.getSelectedMessage().isController());
    input.click (DesktopInput::centreOf (editor.learnButton));
    ASSERT_TRUE (freq.hasMappings());
    EXPECT_EQ (freq.getMappings()[0].message.getControllerNumber(), 21);

    sendMidi (processor, juce::MidiMessage::controllerEvent (1, 21, 127));
    EXPECT_NEAR (freq.getRealValue(), 20000.0f, 0.5f);
    sendMidi (processor, juce::MidiMessage::controllerEvent (1, 21, 0));
    EXPECT_NEAR (freq.getRealValue(), 20.0f, 0.01f);

    // A click on the mapping switches it to fine, and back.
    editor.mapList.mouseDown (pressAt (editor.mapList, 10));
    EXPECT_TRUE (freq.getMappings()[0].fine);
    editor.mapList.mouseDown (pressAt (editor.mapList, 100));
    EXPECT_TRUE (freq.getMappings()[0].fine) << "below the last entry nothing changes";
    editor.mapList.mouseDown (pressAt (editor.mapList, 10));
    EXPECT_FALSE (freq.getMappings()[0].fine);
}

TEST (ParameterEditor, OutlivesItsParameterSafely)
{
    ScopedDefaultSkin skin;
    auto param = std::make_unique<MidiParam> ("Gone", juce::NormalisableRange<float> (0.0f, 1.0f));
    param->addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 7, 64)));
    ParameterEditor editor (param.get());
    saveSnapshot (renderComponent (editor), "ParameterEditor-one-mapping");

    param.reset();
    EXPECT_EQ (editor.getParam(), nullptr);
    editor.learnButton.onClick();
    editor.mapList.mouseDown (pressAt (editor.mapList, 5));
    EXPECT_GT (countPaintedPixels (renderComponent (editor)), 0);
}
