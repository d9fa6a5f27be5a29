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
    std::vector<juce::ValueTree> trees;
    trees.push_back (std::move (tree));
    release (std::move (trees));
}

void ReplyReleaser::release (std::vector<juce::ValueTree> trees)
{
    trees.erase (std::remove_if (trees.begin(), trees.end(), [] (const auto& t) { return ! t.isValid(); }), trees.end());
    if (trees.empty())
        return;

    {
        const juce::ScopedLock sl (lock);
        pending.push_back (std::move (trees));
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
    std::vector<std::pair<std::vector<juce::ValueTree>, int>> held;
    const auto isFree = [] (const std::vector<juce::ValueTree>& trees)
    {
        return std::all_of (trees.begin(), trees.end(), [] (const auto& t) { return isHeldOnlyThrough (t); });
    };

    while (! threadShouldExit())
    {
        {
            const juce::ScopedLock sl (lock);
            for (auto& trees : pending)
                held.emplace_back (std::move (trees), 0);
            pending.clear();
        }

        for (auto& [trees, looks] : held)
        {
            if (isFree (trees))
            {
                trees.clear();
            }
            else if (++looks >= heldLooks)
            {
                // The posted call's copies are the ones let go, on the message thread.
                if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
                    mm->callAsync ([shared = std::move (trees)] {});

                trees.clear();
            }
        }

        held.erase (std::remove_if (held.begin(), held.end(), [] (const auto& h) { return h.first.empty(); }), held.end());
        wait (held.empty() ? -1 : heldLookIntervalMs);
    }
}
