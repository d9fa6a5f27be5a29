#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <unordered_map>

/** Finds the first child of a tree whose property equals a value, without a
    linear search: a hash map kept up to date by listening to the tree.

    Values are compared as juce::var compares them for the kinds that occur
    (texts, and whole numbers stored as numbers or as their decimal text).
    Appends keep the map current; removals, reorders and changes of the
    property of an indexed child rebuild it on the next lookup. Every change to
    the tree and every lookup must be made under the same lock. */
class TreeIndex : private juce::ValueTree::Listener
{
public:
    TreeIndex (juce::ValueTree parent, const juce::Identifier& property);
    ~TreeIndex() override;

    /** The first child whose property equals value, or an invalid tree. */
    juce::ValueTree find (const juce::var& value);

    /** The text under which a value is indexed; empty for values that match nothing. */
    static juce::String keyOf (const juce::var& value);

private:
    juce::ValueTree parent;
    juce::Identifier property;
    std::unordered_map<juce::String, juce::ValueTree> children;
    bool stale = true;

    void rebuild();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& changed) override;
    void valueTreeChildAdded (juce::ValueTree& tree, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& tree, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree& tree, int, int) override;
    void valueTreeRedirected (juce::ValueTree&) override { stale = true; }

    JUCE_DECLARE_NON_COPYABLE (TreeIndex)
};
