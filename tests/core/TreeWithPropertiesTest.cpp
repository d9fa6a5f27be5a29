/*
 * Checks that a tree built from a ready list of properties can have its values written straight
 * into its own storage and still behave like an ordinary ValueTree. It makes the tree, writes
 * through the pointer, reads back through JUCE, and then compares, changes and copies the tree.
 */
#include "core/TreeWithProperties.h"

#include <gtest/gtest.h>

TEST (TreeWithProperties, ValuesSetInPlaceAreTheTreesOwn)
{
    juce::ValueTree empty ("empty");
    EXPECT_EQ (propertiesInPlace (empty), nullptr);

    const std::vector<juce::NamedValueSet::NamedValue> properties { { "a", juce::var() }, { "b", juce::var() }, { "c", 3 } };
    auto tree = makeTreeWithProperties ("t", properties);

    auto* inPlace = propertiesInPlace (tree);
    ASSERT_NE (inPlace, nullptr) << "this JUCE keeps a tree's properties as one array";
    // The pointer follows the list's order, so index 0 is "a". Such a write is a bare assignment
    // and tells no listener.
    inPlace[0].value = juce::String ("first");
    inPlace[1].value = 2.5;

    // Read back through JUCE's own lookups, in order; the list it was made from is untouched.
    ASSERT_EQ (tree.getNumProperties(), 3);
    EXPECT_EQ (tree.getPropertyName (0).toString(), "a");
    EXPECT_EQ (tree["a"], juce::var ("first"));
    EXPECT_EQ (tree["b"], juce::var (2.5));
    EXPECT_EQ (tree["c"], juce::var (3));
    EXPECT_TRUE (properties[0].value.isVoid());

    // Afterwards the tree is an ordinary one: set, told and copied as any other.
    juce::ValueTree plain ("t");
    plain.setProperty ("a", "first", nullptr).setProperty ("b", 2.5, nullptr).setProperty ("c", 3, nullptr);
    EXPECT_TRUE (tree.isEquivalentTo (plain));

    struct Heard : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& name) override { names.add (name.toString()); }
        juce::StringArray names;
    } heard;

    tree.addListener (&heard);
    tree.setProperty ("b", "changed", nullptr);
    // The listener is declared after the tree and so destroyed before it; it has to be removed
    // first.
    tree.removeListener (&heard);
    EXPECT_EQ (heard.names, juce::StringArray ("b"));
    EXPECT_EQ (tree.createCopy()["b"], juce::var ("changed"));
}
