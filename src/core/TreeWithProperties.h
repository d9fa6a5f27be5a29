#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

/** A new tree of the type holding these properties, in this order (the
    names must be distinct), made in one step.

    JUCE's property setter searches the properties already set, so filling a
    wide tree one property at a time is quadratic, and the list grows by
    reallocation; its only one-step way in is the initializer-list
    constructor, which this reaches with the vector's elements. */
juce::ValueTree makeTreeWithProperties (const juce::Identifier& type,
                                        const juce::NamedValueSet::NamedValue* properties, size_t count);

inline juce::ValueTree makeTreeWithProperties (const juce::Identifier& type,
                                               const std::vector<juce::NamedValueSet::NamedValue>& properties)
{
    return makeTreeWithProperties (type, properties.data(), properties.size());
}

/** The properties of a tree, in order, to set their values in place: a
    value is moved in, where setProperty would search the names and a list
    made with values would copy each one. Nothing is told of the change (no
    listener, no undo), so only for a tree just made that no one else holds.
    Null when the tree has no properties, or when this JUCE does not keep
    them the way this reaches them (checked once at run time): set them one
    by one then. */
juce::NamedValueSet::NamedValue* propertiesInPlace (juce::ValueTree& tree) noexcept;
