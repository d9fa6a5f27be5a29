/*
 * Checks that an index over one property of a parent's children gives the same answer as searching
 * them in order, while children are added, removed and changed. The index is created on an empty
 * parent and used between the changes, so it must keep up with each of them.
 */
#include "content/TreeIndex.h"

#include <gtest/gtest.h>

TEST (TreeIndex, FindsTheFirstMatchThroughAppendsRemovalsAndChanges)
{
    juce::ValueTree parent ("Samples");
    TreeIndex index (parent, "id");

    // The three ids differ in type: an integer, a text and a double. The first two count as equal,
    // and 6 finds 6.0.
    const auto a = juce::ValueTree ("Sample").setProperty ("id", 5, nullptr);
    const auto b = juce::ValueTree ("Sample").setProperty ("id", "5", nullptr);
    const auto c = juce::ValueTree ("Sample").setProperty ("id", 6.0, nullptr);
    parent.appendChild (a, nullptr);
    EXPECT_EQ (index.find (5), a);
    parent.appendChild (b, nullptr);
    parent.appendChild (c, nullptr);

    EXPECT_EQ (index.find (5), a) << "the first of equal values";
    EXPECT_EQ (index.find ("5"), a);
    EXPECT_EQ (index.find (6), c);
    // Texts must match as written; "05" is not read as the number 5.
    EXPECT_FALSE (index.find ("05").isValid());
    EXPECT_FALSE (index.find (7).isValid());

    parent.removeChild (a, nullptr);
    EXPECT_EQ (index.find (5), b);

    // With the first child removed, child 0 is the one that had the text "5". Its old value must
    // stop matching as soon as the new one is set.
    parent.getChild (0).setProperty ("id", 7, nullptr);
    EXPECT_EQ (index.find (7), b);
    EXPECT_FALSE (index.find (5).isValid());

    // Goes in ahead of the child holding 6.0, so the first match follows the order of the children
    // and not the order in which they were added.
    parent.addChild (juce::ValueTree ("Sample").setProperty ("id", 6, nullptr), 0, nullptr);
    EXPECT_EQ (index.find (6), parent.getChild (0)) << "an insertion before the old match";
}
