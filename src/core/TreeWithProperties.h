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
