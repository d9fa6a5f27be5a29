#pragma once

#include "core/SlicedWork.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

/** Lets go of trees that are no longer shown a slice at a time on the message
    thread: a tree of thousands of nodes costs milliseconds to free, which a
    keystroke or a landing search must not wait for.

    A retired tree is taken apart from its leaves up, a short slice of
    removals per timer tick, so each node leaves a parent that no one listens
    to and frees nothing below it. Only for trees that nothing else shows or
    edits any more: handles held elsewhere stay valid, but see their nodes
    lose their children. The ticks are those of the process's sliced work,
    which runs one slice a turn of the message loop. Message thread only. */
class RetiredTrees
{
public:
    /** The work waits while isBusyElsewhere says so (say, while a worker
        builds the next results: freeing what a worker made takes the lock of
        the memory it allocates from). */
    explicit RetiredTrees (std::function<bool()> isBusyElsewhere = {});
    ~RetiredTrees();

    /** Takes the tree over (an invalid one is ignored). */
    void retire (const juce::ValueTree& tree);

    /** Whether a retired tree still has nodes to let go. */
    bool isBusy() const noexcept { return ! pending.empty(); }

    /** A slice ends after this many removals, or once it has taken
        sliceBudgetMs (looked at every few removals), whichever comes first. */
    static constexpr int nodesPerSlice = 500;
    static constexpr double sliceBudgetMs = 1.0;

    /** One slice of the work, as a tick does it. */
    void letGoOfASlice();

private:
    std::function<bool()> waitWhile;
    std::vector<juce::ValueTree> pending; // a path from a retired root down to the node being emptied
    SlicedWork slices;

    JUCE_DECLARE_NON_COPYABLE (RetiredTrees)
};
