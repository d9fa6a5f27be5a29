#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

/** Hands a value tree from any thread to the thread that owns the tree
    members (the message thread), or publishes a copy the other way.

    Value trees are not thread-safe: a tree member is assigned and written by
    one thread only. Another thread builds its tree on its own, puts it here
    and never touches it again; the owner takes it when it next looks. The
    newest tree put wins. Copying a tree reference is an atomic reference
    count, so the lock is held for a few instructions only; the tree an
    exchange displaces is released after the lock. */
class TreeSlot
{
public:
    /** Any thread: the tree to hand over (replaces one not yet taken). */
    void put (juce::ValueTree tree);

    /** The tree put since the last take, or an invalid tree; empties the slot. */
    juce::ValueTree take();

    /** The tree in the slot, left there. */
    juce::ValueTree peek() const;

    bool isPending() const noexcept { return pending.load (std::memory_order_acquire); }

private:
    mutable juce::SpinLock lock;
    juce::ValueTree tree;
    std::atomic<bool> pending { false };
};
