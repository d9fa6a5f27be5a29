#pragma once

#include "core/IdleTickGroup.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Lends the clock of the window a component is shown in (its vblank) to the
    plug-in's idle ticks. JUCE's window wakes the message thread at every frame
    of that clock whatever the plug-in does; idle ticks that come at those
    frames cost no wake-ups of their own. Message thread. */
class WindowClockTicks
{
public:
    explicit WindowClockTicks (juce::Component& shownComponent);

private:
    juce::SharedResourcePointer<IdleTickGroup> group;
    juce::VBlankAttachment clock;

    JUCE_DECLARE_NON_COPYABLE (WindowClockTicks)
};
