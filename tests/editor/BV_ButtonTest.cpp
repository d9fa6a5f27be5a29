/*
 * Checks a button bound to one MidiParam: the glow that reports learning and automation, the icon
 * drawn for each state, and what the mouse does to the value. The first two tests set the
 * parameter directly and look at the button's properties or at a rendered image. The last one
 * sends real input to a window and compares the parameter's value with the gestures a host
 * recorder heard. Host events arrive later than the value changes, so that test waits for them
 * before it compares, and clears the recorder between steps.
 */
#include "editor/BV_Button.h"
#include "editor/SkinPalette.h"
#include "support/DesktopInput.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"
#include "support/HostRecorder.h"
#include "support/TestProcessor.h"
#include "support/MessageLoopWaits.h"

#include <gtest/gtest.h>

TEST (BV_Button, GlowShowsLearningAndAutomation)
{
    ScopedDefaultSkin skin;
    MidiParam p ("Switch", juce::NormalisableRange<float> (0.0f, 1.0f));
    BV_Button button (&p);
    EXPECT_EQ (button.getGlowRadius(), 0.0f);
    EXPECT_EQ (button.getComponentEffect(), nullptr);

    p.startLearning();
    // Calling the callback directly updates the glow at once, without waiting for a change message
    // to be delivered.
    button.changeListenerCallback (nullptr);
    EXPECT_EQ (button.getGlowRadius(), 3.0f);
    EXPECT_EQ (button.getGlowColour(), juce::Colour (0xff008000)) << "green until a mapping exists";

    p.addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 7, 64)));
    p.startLearning();
    button.changeListenerCallback (nullptr);
    EXPECT_EQ (button.getGlowColour(), juce::Colour (0xffffa500)) << "then orange";

    // Learning ends before the LFO goes on, so the glow that follows can come from automation
    // alone.
    p.stopLearning();
    p.getAutomator()->setEnabled (true);
    button.changeListenerCallback (nullptr);
    EXPECT_EQ (button.getGlowRadius(), 3.0f);
    EXPECT_EQ (button.getGlowColour(), button.findColour (SkinPalette::contrastColourId).interpolatedWith (juce::Colour (0xff0000ff), 0.5f));
    EXPECT_EQ (button.getComponentEffect(), &button.getGlow());

    p.getAutomator()->setEnabled (false);
    button.changeListenerCallback (nullptr);
    // With nothing left to report the effect is taken off the component altogether, as it was at
    // the start.
    EXPECT_EQ (button.getComponentEffect(), nullptr);
}

// The button draws its parameter's own icon records: record 1 while on, 0
// while off, each in the record's own colours (its stroke only moved apart
// from the body enough to read), outlined 1 pixel wide with curved joints.
TEST (BV_Button, DrawsTheIconRecordOfItsStateInTheRecordsOwnColours)
{
    ScopedDefaultSkin skin;
    MidiParam p ("Switch", juce::NormalisableRange<float> (0.0f, 1.0f));
    // A reference into the parameter's own value object, so the records filled in below are the
    // ones the button reads.
    auto& icons = p.getValueObject()->icons;
    juce::Path square, bar;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    bar.addRectangle (0.0f, 4.0f, 10.0f, 2.0f);
    icons[0] = { square, juce::FillType (juce::Colour (0xffff2020)), juce::FillType (juce::Colour (0xffffffff)) };
    icons[1] = { bar, juce::FillType (juce::Colour (0xff20ff20)), juce::FillType (juce::Colour (0xff2020ff)) };

    BV_Button button (&p);
    for (int r : { 0, 1 })
    {
        const auto made = button.makeIcon (r);
        ASSERT_NE (made, nullptr) << r;
        EXPECT_EQ (made->getPath().toString(), icons[r].shape.toString()) << r;
        EXPECT_EQ (made->getFill().colour, icons[r].fill.colour) << r;
        EXPECT_EQ (made->getStrokeFill().colour, icons[r].strokeFill.colour) << r;
        EXPECT_FLOAT_EQ (made->getStrokeType().getStrokeThickness(), 1.0f);
        EXPECT_EQ (made->getStrokeType().getJointStyle(), juce::PathStrokeType::curved);
        EXPECT_EQ (made->getStrokeType().getEndStyle(), juce::PathStrokeType::butt);
    }
    // There are two states, so an index past them gives no icon rather than a default one.
    EXPECT_EQ (button.makeIcon (2), nullptr);

    // Drawn: the red square while off, the green bar while on, in those
    // colours (no blend toward another symbol colour) in the middle.
    button.setSize (60, 60);
    struct Case { float value; juce::Colour middle; };
    for (const auto& c : { Case { 0.0f, juce::Colour (0xffff2020) }, Case { 1.0f, juce::Colour (0xff20ff20) } })
    {
        p.setValueNormalised (c.value, false, 0.0);
        const auto image = renderComponent (button);
        // Both shapes are centred on 5, 5 of their 10-unit square, so the middle pixel lies inside
        // either and its colour tells which was drawn.
        EXPECT_TRUE (coloursNear (pixelAt (image, 30, 30), c.middle, 8)) << c.value << ": " << hex (pixelAt (image, 30, 30));
        // Scaled to the full 60 pixels the bar would span y 24 to 36, so row 16 is above it but
        // inside the square. Red there means the square, not a recoloured bar.
        EXPECT_EQ (coloursNear (pixelAt (image, 30, 16), juce::Colour (0xffff2020), 8), c.value == 0.0f) << "the square's upper part";
    }
    saveSnapshot (renderComponent (button, 2.0f), "button-icon-records");
}

TEST (BV_ButtonMouse, TogglesOrActsMomentarilyInOneGesturePerPress)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";

    ScopedDefaultSkin skin;
    TestProcessor processor;
    HostRecorder host;
    processor.addListener (&host);
    auto& enabled = *processor.getParam (0);

    juce::Component panel;
    BV_Button button (&enabled);
    panel.addAndMakeVisible (button);
    button.setBounds (10, 10, 60, 30);
    panel.setSize (100, 60);

    DesktopInput input;
    ASSERT_TRUE (input.isAvailable());
    TestWindow window (panel);
    pumpMessages (50);
    host.clear();

    const auto at = DesktopInput::centreOf (button);
    const auto raw = [&] { return enabled.getRealValue(); };

    // The parameter starts switched on, so the first click turns it off and the second on again.
    ASSERT_EQ (raw(), 1.0f);
    input.click (at);
    EXPECT_EQ (raw(), 0.0f);
    input.click (at);
    EXPECT_EQ (raw(), 1.0f);

    waitUntilHostHeardAll();
    EXPECT_EQ (host.folded(), "begin 0,value 0,end 0,begin 0,value 0,end 0");

    // Momentary: on exactly while held.
    enabled.learnMode = MidiParam::momentaryMode;
    enabled.setRealValue (0.0f);
    // The value set by the test may reach the host as well, so it gets time to arrive and is
    // cleared before the press is recorded.
    pumpMessages (60);
    host.clear();
    // Press and release are sent separately, so the value can be read while the button is held.
    input.moveTo (at);
    input.press();
    EXPECT_EQ (raw(), 1.0f);
    input.release();
    EXPECT_EQ (raw(), 0.0f);

    waitUntilHostHeardAll();
    // The value went to 1 and back to 0, yet the host must hear one gesture around both changes,
    // not one for each.
    EXPECT_EQ (host.folded(), "begin 0,value 0,end 0");

    // Momentary while already on (held by MIDI): the press switches it off.
    enabled.setRealValue (1.0f);
    pumpMessages (60);
    host.clear();
    // The press takes the value from 1 to 0 and the release leaves it at 0, so a click cannot
    // leave a held switch on.
    input.click (at);
    EXPECT_EQ (raw(), 0.0f);

    waitUntilHostHeardAll();
    EXPECT_EQ (host.folded(), "begin 0,value 0,end 0");
    EXPECT_FALSE (host.offMessageThread);

    // The right button opens the MIDI-learn menu and changes nothing.
    host.clear();
    input.click (at, 3);
    // The menu opens some time after the click and shows up as a modal component, so messages are
    // pumped until one exists.
    EXPECT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 20000));
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (50);
    EXPECT_EQ (raw(), 0.0f);
    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (",").toStdString();

    // The recorder is declared after the processor and so destroyed before it; it must leave the
    // listener list first.
    processor.removeListener (&host);
}
