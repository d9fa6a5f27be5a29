#pragma once

#include "core/IdlingTimer.h"
#include "core/MySharedData.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The last MIDI messages that reached the main instance, newest on top, of
    which the user picks one with a click (the parameter editor learns it).
    Every 100 ms it moves what the audio thread queued into the shared ring
    and repaints. Message thread only. */
class MidiMonitor : public juce::Component,
                    private IdlingTimer
{
public:
    MidiMonitor();
    ~MidiMonitor() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    const juce::MidiMessage& getSelectedMessage() const noexcept { return selectedMessage; }

    /** The message that row r shows (0 is the newest); rows are 0..9. */
    const juce::MidiMessage& getMessageInRow (int row) const;

    /** How many messages have really arrived, up to the ring's size: rows
        below that are blank and pick nothing. */
    int getNumMessages() const noexcept;

    /** The row under a y position, or -1 where no row is drawn. */
    static int rowAt (int y);

    /** True when both are controllers with the same channel and number, or
        both are notes (on or off) with the same channel and note number. */
    static bool corresponds (const juce::MidiMessage& a, const juce::MidiMessage& b);

    static constexpr int rowHeight = 20, numRows = 10, oneLineLimit = 26, refreshMs = 100;

private:
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::MidiMessage selectedMessage;

    bool tick() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMonitor)
};
