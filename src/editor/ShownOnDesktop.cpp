/*
 * Checks visibility up the parent chain, then asks for a peer.
 */
#include "editor/ShownOnDesktop.h"

bool isShownOnDesktop (const juce::Component& c)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (! p->isVisible())
            return false;

    return c.getPeer() != nullptr;
}
