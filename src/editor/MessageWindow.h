#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows a short text over everything for two seconds (a DisplayWindow).
    On the message thread at once; on a worker thread it waits for the message
    thread, giving up when the worker is asked to stop. On the audio thread
    (inside a ScopedRealtimeThread) it returns at once and does nothing.
    Without a display the text is only kept as the last notice. */
void showMessageWindow (const juce::String& text);

/** The same, centred over a component of the message thread (a form that
    reports an input error over itself) instead of the main display. */
void showMessageWindowAt (juce::Component& over, const juce::String& text);

/** The text most recently passed to showMessageWindow. */
juce::String getLastMessageWindowText();

/** Whether message windows go on the desktop (the text is kept either way).
    Test runners switch this off, except for the tests of the toasts. */
void setMessageWindowsShown (bool shouldBeShown);
