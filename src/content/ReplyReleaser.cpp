#include "content/ReplyReleaser.h"

#include <algorithm>
#include <utility>

namespace
{
    constexpr int stopWaitMs = 10000;
    constexpr int heldLookIntervalMs = 50, heldLooks = 40;

    /** Every node below is held by its parent alone (and, while it is looked
        at, by the handle the walk made of it); nodes held elsewhere are not
        looked into. */
    bool childrenHeldOnlyByTheirParents (const juce::ValueTree& node)
    {
        for (int i = 0; i < node.getNumChildren(); ++i)
        {
            const auto child = node.getChild (i);
            if (child.getReferenceCount() != 2 || ! childrenHeldOnlyByTheirParents (child))
                return false;
        }
        return true;
    }
}

JUCE_IMPLEMENT_SINGLETON (ReplyReleaser)

ReplyReleaser::ReplyReleaser()
    : juce::Thread ("Reply release")
{
}

ReplyReleaser::~ReplyReleaser()
{
    clearSingletonInstance();
    signalThreadShouldExit();
    notify();
    stopThread (stopWaitMs);

    // What is left is let go here.
    const juce::ScopedLock sl (lock);
    pending.clear();
}

bool ReplyReleaser::isHeldOnlyThrough (const juce::ValueTree& root)
{
    return root.getReferenceCount() == 1 && childrenHeldOnlyByTheirParents (root);
}

void ReplyReleaser::release (juce::ValueTree tree)
{
    if (! tree.isValid())
        return;

    {
        const juce::ScopedLock sl (lock);
        pending.push_back (std::move (tree));
    }

    if (! isThreadRunning())
        startThread (juce::Thread::Priority::background);

    notify();
}

void ReplyReleaser::run()
{
    // A tree still held elsewhere is looked at again a little later (a
    // screen reading the client's list lets go soon); one held for longer
    // goes back to the message thread.
    std::vector<std::pair<juce::ValueTree, int>> held;

    while (! threadShouldExit())
    {
        {
            const juce::ScopedLock sl (lock);
            for (auto& tree : pending)
                held.emplace_back (std::move (tree), 0);
            pending.clear();
        }

        for (auto& [tree, looks] : held)
        {
            if (isHeldOnlyThrough (tree))
            {
                tree = {};
            }
            else if (++looks >= heldLooks)
            {
                // The posted call's copy is the one let go, on the message thread.
                if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
                    mm->callAsync ([shared = std::move (tree)] {});

                tree = {};
            }
        }

        held.erase (std::remove_if (held.begin(), held.end(), [] (const auto& h) { return ! h.first.isValid(); }), held.end());
        wait (held.empty() ? -1 : heldLookIntervalMs);
    }
}
