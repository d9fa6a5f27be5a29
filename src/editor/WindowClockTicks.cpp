/*
 * Forwards the component's vblank callbacks to the shared idle tick group.
 */
#include "editor/WindowClockTicks.h"

WindowClockTicks::WindowClockTicks (juce::Component& shownComponent)
    : clock (&shownComponent, [this] { group->clockFrame(); })
{
}
