#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** True when the component and every parent of it are visible and the
    top-level one is on the desktop: Component::isShowing without its question
    to the window system whether the window is minimised. On X11 that question
    is a round trip to the server, too dear for the display timers that ask
    twenty times a second; and a plug-in editor embedded in a host's window
    never reads as minimised anyway, since only top-level windows carry that
    state. */
bool isShownOnDesktop (const juce::Component&);
