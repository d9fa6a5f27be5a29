#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Orders value trees by one property's text (or by their types when no
    property is set), in natural order ignoring case, for juce::ValueTree::sort.

    A strict weak order, as sorting needs: both trees are compared the same
    way, a missing property reads as empty text, and invalid trees come first. */
class ValueTreeComparator
{
public:
    void setSortKey (const juce::String& property, bool isAscending);

    int compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const;

    juce::String propertyName;
    bool ascending = true;

private:
    juce::Identifier key; // propertyName as set by setSortKey
};
