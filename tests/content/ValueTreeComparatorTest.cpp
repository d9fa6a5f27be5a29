/*
 * Checks that the comparator gives a consistent order, which sorting relies on, and that this
 * order is the natural one people expect in a list. One test compares every pair and triple of a
 * set of awkward names in both directions. The other pins down a few concrete results, including
 * rows without the property and sorting without a key.
 */
#include "content/ValueTreeComparator.h"

#include <gtest/gtest.h>

namespace
{
    // Reduces a result to -1, 0 or 1, because only the sign of a comparison matters, not its size.
    int sign (int v) { return (v > 0) - (v < 0); }

    /** Trees whose "name" is drawn from texts that tempt natural order, or missing. */
    std::vector<juce::ValueTree> sampleTrees()
    {
        // These differ only by case, leading zeros or a space, or mix digits and letters, where a
        // natural comparison most easily contradicts itself.
        const char* texts[] { "a1", "a01", "A1", "a2", "a10", "b", "B", "", "10", "9", "x 1", "x1", "a001", "1a", "01a" };
        std::vector<juce::ValueTree> trees;
        for (const auto* t : texts)
            trees.push_back (juce::ValueTree ("Row").setProperty ("name", t, nullptr));
        trees.push_back (juce::ValueTree ("Row"));                                       // no properties at all
        trees.push_back (juce::ValueTree ("Row").setProperty ("other", "z", nullptr));  // no "name"
        trees.push_back (juce::ValueTree());
        return trees;
    }
}

TEST (ValueTreeComparator, IsAStrictWeakOrderInBothDirections)
{
    const auto trees = sampleTrees();

    for (const bool ascending : { true, false })
    {
        ValueTreeComparator c;
        c.setSortKey ("name", ascending);

        for (const auto& a : trees)
            for (const auto& b : trees)
            {
                // Swapping the arguments must flip the sign. Where both are the same tree, this
                // also forces the result to be 0.
                EXPECT_EQ (sign (c.compareElements (a, b)), -sign (c.compareElements (b, a)))
                    << a["name"].toString() << " / " << b["name"].toString();

                for (const auto& d : trees)
                {
                    // If a is not after b and b is not after d, then a must not be after d.
                    // Together with the sign check this makes equality carry over too. A sort
                    // given an order that breaks this may return any sequence.
                    if (c.compareElements (a, b) <= 0 && c.compareElements (b, d) <= 0)
                    {
                        EXPECT_LE (c.compareElements (a, d), 0);
                    }
                }
            }
    }
}

TEST (ValueTreeComparator, MissingPropertiesReadAsEmptyAndTypesOrderWithoutAKey)
{
    ValueTreeComparator c;
    c.setSortKey ("name", true);
    const auto none = juce::ValueTree ("Row");
    const auto b = juce::ValueTree ("Row").setProperty ("name", "b", nullptr);
    // A row without a name is compared as an empty text and so comes before "b".
    EXPECT_LT (c.compareElements (none, b), 0);
    EXPECT_GT (c.compareElements (b, none), 0);

    juce::ValueTree list ("List");
    // Plain text order would put "Item2" first for its capital and "item10" before "item2". The
    // expected order ignores case and compares 1, 2 and 10 as numbers.
    for (const auto* text : { "item10", "Item2", "item1" })
        list.appendChild (juce::ValueTree ("Row").setProperty ("name", text, nullptr), nullptr);
    list.sort (c, nullptr, false);
    EXPECT_EQ (list.getChild (0)["name"].toString(), "item1");
    EXPECT_EQ (list.getChild (1)["name"].toString(), "Item2");
    EXPECT_EQ (list.getChild (2)["name"].toString(), "item10");

    // Without a key the type names are compared instead. Descending order puts "Alpha" after
    // "Beta", hence the positive result.
    c.setSortKey ({}, false);
    EXPECT_GT (c.compareElements (juce::ValueTree ("Alpha"), juce::ValueTree ("Beta")), 0);
}
