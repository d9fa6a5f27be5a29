#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The rectangles a top-level component's native window is clipped to, in
    the window's own pixels, read back from the X server through JUCE's own
    connection (so after every request JUCE has sent). An unclipped window
    reads as its whole area; no window or no display reads as empty. */
juce::RectangleList<int> windowShapeOf (const juce::Component& topLevel);
