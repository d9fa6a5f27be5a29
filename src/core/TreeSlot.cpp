/*
 * Swaps tree handles under a spin lock, and sets the pending flag inside the same lock so that the
 * two change together.
 */
#include "core/TreeSlot.h"

void TreeSlot::put (juce::ValueTree newTree)
{
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        std::swap (tree, newTree);
        // Putting an invalid tree empties the slot, so nothing is then pending.
        pending.store (tree.isValid(), std::memory_order_release);
    }
    // newTree now holds the displaced tree, released here outside the lock.
}

juce::ValueTree TreeSlot::take()
{
    juce::ValueTree taken;
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        std::swap (tree, taken);
        pending.store (false, std::memory_order_release);
    }
    return taken;
}

juce::ValueTree TreeSlot::peek() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return tree;
}
