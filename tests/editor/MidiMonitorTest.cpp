/*
 * Feeds MIDI messages into the shared data's monitor queue and checks which of them a monitor
 * lists, which one a press picks and which rows light up. The monitor is built without arguments
 * and the messages go only to the shared object, so the two meet through the one instance that
 * SharedResourcePointer hands out. Messages are pushed, then drained, before anything is read or
 * rendered. Presses are made-up events passed straight to mouseDown, and drawing is judged by
 * pixels of a rendered image, in rows 20 pixels high with the newest on top.
 */
#include "core/MySharedData.h"
#include "editor/MidiMonitor.h"
#include "editor/SkinPalette.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    /** Queues messages as the audio thread does and lets the monitor take them. */
    void receive (MySharedData& shared, std::initializer_list<juce::MidiMessage> messages)
    {
        // The list goes in oldest first and is drained once at the end, so its last message lands
        // in row 0.
        for (const auto& m : messages)
            shared.pushMonitoredMidi (m);
        shared.drainMidiMonitor();
    }

    // Only y varies, since the row depends on height alone. The press position equals the current
    // position and the drag flag is false, which makes it a plain single click.
    juce::MouseEvent pressAt (juce::Component& c, int y)
    {
        const juce::Point<float> p (10.0f, (float) y);
        return { juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false };
    }
}

TEST (MidiMonitor, ShowsTheNewestTenAndPicksTheRowDrawnUnderThePointer)
{
    juce::SharedResourcePointer<MySharedData> shared;
    MidiMonitor monitor;
    monitor.setSize (202, 200);

    // Controller numbers 0 to 24 serve as arrival stamps: row 0 must hold 24 and row 9 must hold
    // 15, the older fifteen having scrolled out of view.
    for (int i = 0; i < 25; ++i)
        receive (*shared, { juce::MidiMessage::controllerEvent (1, i, 10) });

    for (int row = 0; row < MidiMonitor::numRows; ++row)
        EXPECT_EQ (monitor.getMessageInRow (row).getControllerNumber(), 24 - row);

    // One row height for drawing and picking: y = 45 is in the third row, y = 40 its top.
    struct Case { int y; int controller; };
    for (const auto& c : { Case { 0, 24 }, Case { 19, 24 }, Case { 20, 23 }, Case { 40, 22 }, Case { 45, 22 }, Case { 199, 15 } })
    {
        monitor.mouseDown (pressAt (monitor, c.y));
        EXPECT_EQ (monitor.getSelectedMessage().getControllerNumber(), c.controller) << "y " << c.y;
    }

    // Below the tenth row nothing is drawn, and nothing is picked.
    monitor.setSize (202, 400);
    // The first press selects controller 22 in the third row. The second, at y = 250, would be row
    // 12, so the earlier selection has to survive it.
    monitor.mouseDown (pressAt (monitor, 45));
    monitor.mouseDown (pressAt (monitor, 250));
    EXPECT_EQ (monitor.getSelectedMessage().getControllerNumber(), 22);
}

TEST (MidiMonitor, HighlightsEveryRowOfTheSelectedControllerOrNote)
{
    using M = juce::MidiMessage;
    // The controller's value plays no part in the match, but its channel and number do.
    EXPECT_TRUE (MidiMonitor::corresponds (M::controllerEvent (1, 7, 0), M::controllerEvent (1, 7, 127)));
    EXPECT_FALSE (MidiMonitor::corresponds (M::controllerEvent (1, 7, 0), M::controllerEvent (2, 7, 0)));
    EXPECT_FALSE (MidiMonitor::corresponds (M::controllerEvent (1, 7, 0), M::controllerEvent (1, 8, 0)));
    // A note's release matches its start, so both light up together.
    EXPECT_TRUE (MidiMonitor::corresponds (M::noteOn (3, 60, (juce::uint8) 100), M::noteOff (3, 60)));
    EXPECT_FALSE (MidiMonitor::corresponds (M::noteOn (3, 60, (juce::uint8) 100), M::noteOn (3, 61, (juce::uint8) 100)));
    // Channel 1 and number 7 agree here, yet a note and a controller are different kinds. Two
    // default messages are neither kind, so they don't match even each other.
    EXPECT_FALSE (MidiMonitor::corresponds (M::noteOn (1, 7, (juce::uint8) 100), M::controllerEvent (1, 7, 0)));
    EXPECT_FALSE (MidiMonitor::corresponds (M(), M()));

    ScopedDefaultSkin skin;
    juce::SharedResourcePointer<MySharedData> shared;
    MidiMonitor monitor;
    monitor.setSize (202, 200);
    // Newest first, this gives controller 7 in row 0, the note in row 1 and controller 7 again in
    // row 2. The press at y = 5 takes row 0, so row 2 must light up too despite its different
    // value.
    receive (*shared, { M::controllerEvent (1, 7, 1), M::noteOn (1, 60, (juce::uint8) 90), M::controllerEvent (1, 7, 99) });
    monitor.mouseDown (pressAt (monitor, 5));

    const auto image = renderComponent (monitor);
    const auto accent = monitor.findColour (SkinPalette::accentColourId);
    const auto rowHasAccent = [&] (int row)
    {
        // The scan stays a few pixels inside the row, so a highlighted neighbour's edge can't
        // count for it.
        for (int y = row * 20 + 4; y < row * 20 + 18; ++y)
            for (int x = 4; x < 150; ++x)
                if (coloursNear (pixelAt (image, x, y), accent, 40))
                    return true;
        return false;
    };

    EXPECT_TRUE (rowHasAccent (0));
    EXPECT_FALSE (rowHasAccent (1));
    EXPECT_TRUE (rowHasAccent (2));
    saveSnapshot (image, "MidiMonitor-selected-controller");

    monitor.setSize (202, 25);
    saveSnapshot (renderComponent (monitor), "MidiMonitor-one-line");
}

TEST (MidiMonitor, RowsWithoutAReceivedMessageAreBlankAndPickNothing)
{
    ScopedDefaultSkin skin;
    juce::SharedResourcePointer<MySharedData> shared;
    shared->midiMonitorFilled = 0; // as at start-up: the ring's placeholders never arrived
    MidiMonitor monitor;
    monitor.setSize (202, 200);

    // Anything drawn over the field colour inside an area.
    const auto field = monitor.findColour (SkinPalette::fieldColourId);
    const auto inked = [&] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += coloursNear (pixelAt (image, x, y), field, 30) ? 0 : 1;
        return n;
    };
    const auto rowHasText = [&] (const juce::Image& image, int row) { return inked (image, { 4, row * 20 + 3, 190, 14 }) > 0; };

    // Empty: the faint hint in the middle, no rows, and a press picks nothing.
    auto image = renderComponent (monitor);
    saveSnapshot (image, "MidiMonitor-empty");
    // Only rows 0 to 3 are checked, ending at y = 80, because the hint is looked for from y = 90
    // to 110, across rows 4 and 5.
    for (int row = 0; row < 4; ++row)
        EXPECT_FALSE (rowHasText (image, row)) << "row " << row;
    EXPECT_GT (inked (image, { 20, 90, 160, 20 }), 0) << "the hint";
    monitor.mouseDown (pressAt (monitor, 5));
    EXPECT_FALSE (monitor.getSelectedMessage().isController() || monitor.getSelectedMessage().isNoteOnOrOff());

    // Three messages: three rows, the rest blank; a press on a blank row picks nothing.
    receive (*shared, { juce::MidiMessage::controllerEvent (1, 1, 10), juce::MidiMessage::controllerEvent (1, 2, 10),
                        juce::MidiMessage::controllerEvent (1, 3, 10) });
    EXPECT_EQ (monitor.getNumMessages(), 3);
    image = renderComponent (monitor);
    saveSnapshot (image, "MidiMonitor-three-messages");
    // Rows 4 and 5 must now be blank as well, so this also shows that the hint has gone.
    for (int row = 0; row < MidiMonitor::numRows; ++row)
        EXPECT_EQ (rowHasText (image, row), row < 3) << "row " << row;

    monitor.mouseDown (pressAt (monitor, 5 * 20 + 5));
    EXPECT_FALSE (monitor.getSelectedMessage().isController());
    // Row 2 holds the oldest of the three, controller 1.
    monitor.mouseDown (pressAt (monitor, 2 * 20 + 5));
    EXPECT_EQ (monitor.getSelectedMessage().getControllerNumber(), 1);

    // The count stops at the ring's size.
    for (int i = 0; i < 30; ++i)
        receive (*shared, { juce::MidiMessage::controllerEvent (1, 5, i) });
    EXPECT_EQ (monitor.getNumMessages(), MySharedData::midiMonitorSize);

    // A one-line monitor shows the newest.
    monitor.setSize (202, 25);
    saveSnapshot (renderComponent (monitor), "MidiMonitor-one-line-newest");
}
