#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the plug-in asks of the X server for its own top-level windows,
    beyond what JUCE does. Message thread only (or with it locked).

    Clipping a window to a rectangle of it (the server's shape extension)
    leaves the rest of the window neither drawn nor hit, as if the window were
    that small, while it keeps its size: one request with no reply and no
    event back, where moving or resizing a window costs JUCE several round
    trips to the server for each event it gets back. */
namespace NativeWindows
{
    /** Whether the display can clip windows; asks the display once (a round trip). */
    bool canClip();

    /** Loads the X library's tables of the locale's text encoding, which it
        reads from files at the first window title of the process (JUCE gives
        every window one): a few milliseconds once, which a caller can take
        at a moment of its choosing rather than in the message that makes
        its first window. */
    void loadTextTables();

    /** Clips the component's window to an area in the component's own
        coordinates (the part of it inside the window); does nothing when
        the component has no window of its own or the display cannot clip. */
    void clipTo (const juce::Component& topLevel, juce::Rectangle<int> area);
}
