/*
 * Checks two ways of limiting a service reply that may be far too large: a deep copy cut to a
 * number of children per list and of nodes in total, and a short array of a list's first children.
 * The copy must be independent of the reply and report what it dropped, whereas the array must
 * hold the reply's own nodes. Small helpers build replies of a known shape and count the nodes of
 * the result.
 */
#include "content/ReplyBounds.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    /** "response" > lists of `entries` "object" nodes, each with `inner` children. */
    juce::ValueTree replyOf (const std::vector<int>& lists, int inner = 0)
    {
        // For example, lists of 3 and 2 entries without inner children give 1 root, 2 lists and 5
        // entries, 8 nodes in all.
        juce::ValueTree reply ("response");
        reply.setProperty ("status", "ok", nullptr);
        int n = 0;
        for (const auto entries : lists)
        {
            juce::ValueTree list ("list" + juce::String (n++));
            for (int i = 0; i < entries; ++i)
            {
                juce::ValueTree entry ("object");
                entry.setProperty ("id", i, nullptr);
                for (int k = 0; k < inner; ++k)
                    entry.appendChild (juce::ValueTree ("tag"), nullptr);
                list.appendChild (entry, nullptr);
            }
            reply.appendChild (list, nullptr);
        }
        return reply;
    }

    int countNodes (const juce::ValueTree& t)
    {
        // Starts at 1 for the node itself, so the root counts toward the budget as well.
        int n = 1;
        for (const auto& c : t)
            n += countNodes (c);
        return n;
    }
}

TEST (ReplyBounds, ACopyKeepsTheFirstEntriesOfEachListAndCountsTheRest)
{
    // The kept numbers are the entries in each copied list. The longest field stays 0 unless a
    // list exceeds the limit for children, and then gives its original length.
    struct Case { std::vector<int> lists; int inner, maxChildren, maxNodes; std::vector<int> kept; int left, longest; };
    // In the last row the budget of 12 goes to the root, the first list, two entries with 3 tags
    // each (8 nodes), a third entry and one of its tags. Left out are 2 tags, 7 entries and the
    // second list, so 10: a dropped node counts once, whatever it holds.
    const Case cases[] = {
        { { 3, 2 }, 0, 500, 5000, { 3, 2 }, 0, 0 },            // within the bounds: a plain deep copy
        { { 150000 }, 0, 500, 5000, { 500 }, 149500, 150000 },  // one list far past a page
        { { 700, 10 }, 0, 500, 5000, { 500, 10 }, 200, 700 },   // each list on its own
        { { 10, 10 }, 3, 500, 12, { 3 }, 2 + 7 + 1, 0 },        // the node budget, spent in order: a node, then what it holds
    };

    for (const auto& c : cases)
    {
        const auto reply = replyOf (c.lists, c.inner);
        const auto copy = ReplyBounds::copy (reply, c.maxChildren, c.maxNodes);

        ASSERT_TRUE (copy.tree.isValid());
        EXPECT_EQ (copy.tree["status"].toString(), "ok");
        std::vector<int> kept;
        for (const auto& list : copy.tree)
            kept.push_back (list.getNumChildren());
        EXPECT_EQ (kept, c.kept) << c.maxNodes;
        EXPECT_EQ (copy.longestList, c.longest);
        EXPECT_LE (countNodes (copy.tree), c.maxNodes);
        EXPECT_EQ (copy.left, c.left);

        // A copy: changing it leaves the reply alone.
        if (copy.tree.getChild (0).getNumChildren() > 0)
        {
            // The copy is const only as a handle; its nodes can still be changed.
            copy.tree.getChild (0).getChild (0).setProperty ("id", -5, nullptr);
            EXPECT_EQ ((int) reply.getChild (0).getChild (0)["id"], 0);
        }
    }

    EXPECT_FALSE (ReplyBounds::copy (juce::ValueTree()).tree.isValid());
}

TEST (ReplyBounds, TheFirstChildrenOfAListAreSharedNotCopied)
{
    const auto reply = replyOf ({ 20 });
    const auto list = reply.getChild (0);

    // A maximum above the list's length gives the whole list, and zero or a negative one gives an
    // empty array.
    const std::pair<int, int> cases[] = { { 5, 5 }, { 20, 20 }, { 50, 20 }, { 0, 0 }, { -3, 0 } }; // maximum, children
    for (const auto& [maximum, expected] : cases)
    {
        const auto first = ReplyBounds::firstChildren (list, maximum);
        ASSERT_EQ (first.size(), expected) << maximum;
        // Comparing ValueTrees tests whether both refer to the same node, not whether their
        // contents match, so this proves that nothing was copied.
        for (int i = 0; i < first.size(); ++i)
            EXPECT_EQ (first[i], list.getChild (i));
    }
}
