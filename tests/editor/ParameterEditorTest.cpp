/*
 * Follows a parameter's editor panel from its controls to the parameter and the processor. MIDI is
 * sent through the audio callback, so learning and mapped control take the same path as in a host.
 * Some tests use real mouse input and are skipped without a display; others call the handlers
 * directly. The last two delete a parameter or a processor while its panel is still there and
 * check what remains.
 */
#include "dsp/FendrilProcessor.h"
#include "core/MySharedData.h"
#include "editor/BV_Slider.h"
#include "editor/ParameterEditor.h"
#include "editor/Screen.h"
#include "editor/SettingsWindow.h"
#include "support/DesktopInput.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int freqIndex = 2;

    // Processes one silent stereo block of 64 samples with the message at its first sample.
    // processBlock runs on the calling thread, so its direct effect on a parameter can be checked
    // as soon as this returns; what the panel displays needs the message loop as well.
    void sendMidi (FendrilProcessor& p, const juce::MidiMessage& m)
    {
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        juce::MidiBuffer midi;
        midi.addEvent (m, 0);
        p.processBlock (block, midi);
    }

    /** The smallest editor of a processor that holds one "Freq" slider. */
    struct SliderEditor : juce::AudioProcessorEditor
    {
        explicit SliderEditor (FendrilProcessor& p) : juce::AudioProcessorEditor (p), slider (p.getParam (freqIndex))
        {
            addAndMakeVisible (slider);
            setSize (200, 40);
            slider.setBounds (getLocalBounds());
        }

        BV_Slider slider;
    };

    // Builds a single left-to-right neutral press at x 10 and the given height, with no modifiers,
    // for calling mouseDown directly. Only the height varies, as it selects the entry in a list.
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
    // The thumbs work on 0..1, so 200 has to be converted by the full range. The current range
    // already starts at 200 and would put the thumb at 0.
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
    // A value well inside the range that the drag will leave, so narrowing the range has no reason
    // to move it.
    freq.setRealValue (8000.0f);
    const auto full = freq.getFullRange();

    ParameterEditor editor (&freq);
    DesktopInput input;
    ASSERT_TRUE (input.isAvailable());
    TestWindow window (editor);

    const auto& slider = editor.rangeSlider;
    input.drag (DesktopInput::at (slider, { 2, 13 }), DesktopInput::at (slider, { 100, 13 }));

    const auto lo = slider.getMinValue();
    // Where exactly the thumb lands depends on the slider's layout, so its position is only
    // bracketed. The parameter is then compared with the position really reached.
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
    // Starts from no mappings, so that the checks on hasMappings speak only of what "learn" has
    // done.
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
    // Gives the message loop time to bring the two events into the monitor before its rows are
    // read.
    pumpMessages (250);

    // The controller is the second newest: the second row.
    ASSERT_TRUE (editor.monitor.getMessageInRow (1).isController()) << editor.monitor.getMessageInRow (1).getDescription();
    // Rows count from zero, with the newest message in row 0, so the note sent last is there and
    // the controller is in row 1.
    input.click (DesktopInput::at (editor.monitor, { 50, 30 }));
    EXPECT_TRUE (editor.monitor.getSelectedMessage().isController());
    input.click (DesktopInput::centreOf (editor.learnButton));
    ASSERT_TRUE (freq.hasMappings());
    EXPECT_EQ (freq.getMappings()[0].message.getControllerNumber(), 21);

    // The ends of the controller's travel reach the ends of the range: 127 gives 20000 and 0 gives
    // 20.
    sendMidi (processor, juce::MidiMessage::controllerEvent (1, 21, 127));
    EXPECT_NEAR (freq.getRealValue(), 20000.0f, 0.5f);
    sendMidi (processor, juce::MidiMessage::controllerEvent (1, 21, 0));
    EXPECT_NEAR (freq.getRealValue(), 20.0f, 0.01f);

    // A click on the mapping switches it to fine, and back.
    editor.mapList.mouseDown (pressAt (editor.mapList, 10));
    EXPECT_TRUE (freq.getMappings()[0].fine);
    // There is a single mapping, at the top of the list, so a height of 100 lies below it.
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
    // The handlers are called directly, which needs no display, and they must cope with a
    // parameter that is already null.
    editor.learnButton.onClick();
    editor.mapList.mouseDown (pressAt (editor.mapList, 5));
    EXPECT_GT (countPaintedPixels (renderComponent (editor)), 0);
}

// The panel's window belongs to the processor of the slider it was opened
// from: deleting that processor deletes it, the other instance's stays (ASan).
TEST (ParameterEditorWindow, OpensFromTheSliderMenuAndClosesWithItsProcessor)
{
    const DesktopInput displayHeld; // the windows go on the shared test display
    if (! hasDisplay() || ! displayHeld.isAvailable())
        GTEST_SKIP() << "needs the test display";

    // Holds a reference to the shared data for the whole test, so it does not go away with the
    // first processor.
    juce::SharedResourcePointer<MySharedData> shared;
    ScopedDefaultSkin skin;
    auto first = std::make_unique<FendrilProcessor>();
    FendrilProcessor second;
    first->getParam (freqIndex)->setRange (200.0f, 12000.0f);

    {
        // Both editors are gone at the end of this block, yet the windows are expected to stay
        // open: they depend on the processor and not on the editor whose slider opened them.
        SliderEditor firstEditor (*first), secondEditor (second);
        BV_Slider::menuItemChosenCallback (BV_Slider::parameterEditorItemId, &firstEditor.slider);
        BV_Slider::menuItemChosenCallback (BV_Slider::parameterEditorItemId, &secondEditor.slider);
    }

    const auto windows = SettingsWindow::getOpenWindows();
    ASSERT_EQ (windows.size(), 2);
    for (auto* w : windows)
        EXPECT_EQ (w->getWindowTitle(), "Parameter");
    EXPECT_EQ (windows[0]->getOwner(), first.get());
    EXPECT_EQ (windows[1]->getOwner(), &second);
    auto* firstPanel = dynamic_cast<ParameterEditor*> (windows[0]->getContent());
    auto* secondPanel = dynamic_cast<ParameterEditor*> (windows[1]->getContent());
    ASSERT_NE (firstPanel, nullptr);
    ASSERT_NE (secondPanel, nullptr);
    EXPECT_EQ (firstPanel->getParam(), first->getParam (freqIndex));
    EXPECT_EQ (windows[0]->getBounds().getWidth(), ParameterEditor::width + 2 * SettingsWindow::border);

    pumpMessages (150);
    saveSnapshot (renderComponent (*windows[0]), "ParameterEditor-window");

    // Puts the first window on the desktop, so that the deletion below also covers a window that
    // is there in its own right.
    windows[0]->moveToDesktop();
    // SafePointers turn null when their component is deleted. They have to be taken before the
    // reset, since the plain pointers in the array cannot show that the first window is gone.
    juce::Component::SafePointer<SettingsWindow> firstWindow (windows[0]), secondWindow (windows[1]);
    first.reset();
    pumpMessages (250); // the survivor's monitor keeps refreshing

    EXPECT_EQ (firstWindow, nullptr);
    ASSERT_NE (secondWindow, nullptr);
    EXPECT_EQ (SettingsWindow::getOpenWindows(), juce::Array<SettingsWindow*> { secondWindow.getComponent() });
    // The panel pointer may be used here because its window has just been found alive.
    EXPECT_EQ (secondPanel->getParam(), second.getParam (freqIndex));
    EXPECT_GT (countPaintedPixels (renderComponent (*secondWindow)), 0);

    secondWindow->close();
    EXPECT_TRUE (Screen::getOpenScreens().isEmpty());
}
