/*
 * The tests hand trees to RetiredTrees and watch them shrink through handles of their own, which
 * works because copies of a ValueTree share their nodes. One test calls the slices by hand to
 * check their size and order, the other leaves the work to the timer and checks that the busy
 * callback holds it back.
 */
#include "core/RetiredTrees.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

// Trees let go of a slice at a time.
namespace
{
    /** "Results" > packs > lists of entries, as a search screen shows them. */
    juce::ValueTree results (int packs, int entriesPerPack)
    {
        juce::ValueTree root ("Results");
        for (int p = 0; p < packs; ++p)
        {
            juce::ValueTree list ("presets");
            for (int i = 0; i < entriesPerPack; ++i)
                list.appendChild (juce::ValueTree ("Preset", { { "name", "P" + juce::String (i) } }), nullptr);

            juce::ValueTree pack ("pack", { { "name", "Pack " + juce::String (p) } });
            pack.appendChild (list, nullptr);
            root.appendChild (pack, nullptr);
        }
        return root;
    }

    // Counts the node itself too, so a root that has lost all its children gives 1. A tree from
    // results() has 1 + packs * (2 + entries) nodes: 3 packs of 5000 make 15007.
    int countNodes (const juce::ValueTree& tree)
    {
        int n = 1;
        for (const auto& child : tree)
            n += countNodes (child);
        return n;
    }
}

TEST (RetiredTrees, ATreeIsTakenApartFromTheLeavesUpAtMostASliceAtATime)
{
    RetiredTrees retired;
    const auto first = results (3, 5000), second = results (1, 10);
    // Holds entry 42 of the second pack's list, to show later that a node someone still uses is
    // detached but not emptied.
    const auto entry = first.getChild (1).getChild (0).getChild (42);
    const auto total = countNodes (first);

    retired.retire (first);
    retired.retire (second);
    // An empty tree is accepted and must not keep the object busy.
    retired.retire ({});
    EXPECT_TRUE (retired.isBusy());

    retired.letGoOfASlice();
    EXPECT_GE (countNodes (first), total - RetiredTrees::nodesPerSlice);
    EXPECT_LT (countNodes (first), total);
    EXPECT_EQ (first.getNumChildren(), 3) << "packs leave only once emptied";

    // The limit only makes the test end with a failure instead of hanging if the work never
    // finishes.
    for (int slices = 0; retired.isBusy() && slices < 100000; ++slices)
        retired.letGoOfASlice();

    EXPECT_FALSE (retired.isBusy());
    EXPECT_EQ (countNodes (first), 1);
    EXPECT_EQ (countNodes (second), 1);
    EXPECT_FALSE (entry.getParent().isValid());
    EXPECT_EQ (entry["name"].toString(), "P42") << "a node held elsewhere keeps its properties";
}

TEST (RetiredTrees, TheTimerDoesTheWorkOnTheMessageThreadWhenNothingElseIsBusy)
{
    // Declared before the object whose callback refers to it, so it outlives that object.
    bool busyElsewhere = true;
    RetiredTrees retired ([&busyElsewhere] { return busyElsewhere; });
    const auto tree = results (2, 3000);
    const auto total = countNodes (tree);
    retired.retire (tree);

    pumpMessages (50);
    EXPECT_EQ (countNodes (tree), total) << "nothing is let go while the other work runs";

    busyElsewhere = false;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! retired.isBusy(); }, 5000));
    EXPECT_EQ (tree.getNumChildren(), 0);
}
