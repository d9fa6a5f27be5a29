/*
 * Keeps a hash map from a property's text to the first child that has it. The listener callbacks
 * either add an appended child at once or only mark the map stale, and find() rebuilds it before
 * looking up, so a run of changes costs one rebuild.
 */
#include "content/TreeIndex.h"

#include <cmath>

TreeIndex::TreeIndex (juce::ValueTree p, const juce::Identifier& prop)
    : parent (std::move (p)), property (prop)
{
    parent.addListener (this);
}

TreeIndex::~TreeIndex()
{
    parent.removeListener (this);
}

juce::String TreeIndex::keyOf (const juce::var& value)
{
    // Whole numbers match their decimal text, as juce::var's comparison does.
    if (value.isInt() || value.isInt64() || value.isBool())
        return juce::String ((juce::int64) value);

    if (value.isDouble())
    {
        const auto d = (double) value;
        // Below 9.0e15 a double holds every whole number exactly, so 5.0 gets the key "5", the
        // same as the integer 5 and the text "5".
        if (std::isfinite (d) && d == std::floor (d) && std::abs (d) < 9.0e15)
            return juce::String ((juce::int64) d);
        // The prefix keeps a fractional number apart from its decimal text: the number 0.5 does
        // not match the text "0.5".
        return "#" + juce::String (d, 17);
    }

    if (value.isString())
        return value.toString();

    return {};
}

juce::ValueTree TreeIndex::find (const juce::var& value)
{
    if (stale)
        rebuild();

    const auto key = keyOf (value);
    if (key.isEmpty())
        return {};

    const auto found = children.find (key);
    return found != children.end() ? found->second : juce::ValueTree();
}

void TreeIndex::rebuild()
{
    children.clear();
    children.reserve ((size_t) parent.getNumChildren());

    // Children are visited in order and emplace leaves an existing key alone, so the first of
    // several duplicates wins.
    for (const auto& child : parent)
        if (child.hasProperty (property))
            if (const auto key = keyOf (child[property]); key.isNotEmpty())
                children.emplace (key, child);

    stale = false;
}

void TreeIndex::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& changed)
{
    // Changes deeper in the tree are reported here too; only direct children are indexed.
    if (changed == property && tree.getParent() == parent)
        stale = true;
}

void TreeIndex::valueTreeChildAdded (juce::ValueTree& tree, juce::ValueTree& child)
{
    if (tree != parent || stale)
        return;

    // Appended at the end: it can only be the first of its key when the key is new.
    if (parent.getChild (parent.getNumChildren() - 1) != child)
    {
        stale = true;
        return;
    }

    if (child.hasProperty (property))
        if (const auto key = keyOf (child[property]); key.isNotEmpty())
            children.emplace (key, child);
}

void TreeIndex::valueTreeChildRemoved (juce::ValueTree& tree, juce::ValueTree&, int)
{
    if (tree == parent)
        stale = true;
}

void TreeIndex::valueTreeChildOrderChanged (juce::ValueTree& tree, int, int)
{
    if (tree == parent)
        stale = true;
}
