/*
 * Empties retired trees from the deepest last child upwards, keeping the way down on a stack so
 * that the work can stop after any step and go on at a later tick.
 */
#include "core/RetiredTrees.h"

RetiredTrees::RetiredTrees (std::function<bool()> isBusyElsewhere)
    : waitWhile (std::move (isBusyElsewhere))
{
}

RetiredTrees::~RetiredTrees() = default;

void RetiredTrees::retire (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    // Below whatever is being taken apart: finished first, then the rest.
    pending.insert (pending.begin(), tree);

    if (! slices.isRunning())
        slices.start ([this]
        {
            // While the wait lasts, a tick frees nothing and the trees stay pending.
            if (waitWhile == nullptr || ! waitWhile())
                letGoOfASlice();
            return pending.empty();
        });
}

void RetiredTrees::letGoOfASlice()
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + sliceBudgetMs;

    for (int done = 0; done < nodesPerSlice && ! pending.empty(); ++done)
    {
        // The clock is read at every sixteenth step, so time cannot end a slice before 15 steps
        // are done.
        if (done % 16 == 15 && juce::Time::getMillisecondCounterHiRes() > deadline)
            break;

        auto& node = pending.back();
        const auto numChildren = node.getNumChildren();

        if (numChildren == 0)
        {
            pending.pop_back(); // its parent removes it next
            continue;
        }

        // push_back may move the vector's elements, so node must not be used after it.
        if (auto last = node.getChild (numChildren - 1); last.getNumChildren() > 0)
            pending.push_back (last);
        else
            node.removeChild (numChildren - 1, nullptr);
    }
}
