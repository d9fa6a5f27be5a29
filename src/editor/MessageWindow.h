#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows a short text over everything for two seconds; callable from any
    thread but the audio thread. Without a display the text is only kept as
    the last notice. */
void showMessageWindow (const juce::String& text);

/** The text most recently passed to showMessageWindow. */
juce::String getLastMessageWindowText();

/** Whether message windows go on the desktop (the text is kept either way).
    Processes that run no JUCE application of their own and have no X error
    handling, such as test runners, switch this off. */
void setMessageWindowsShown (bool shouldBeShown);
