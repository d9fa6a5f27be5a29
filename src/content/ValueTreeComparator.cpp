/*
 * Compares two trees by one text each and falls back to stricter comparisons on a tie, so that
 * valid trees compare as 0 only when their texts are identical.
 */
#include "content/ValueTreeComparator.h"

void ValueTreeComparator::setSortKey (const juce::String& property, bool isAscending)
{
    propertyName = property;
    ascending = isAscending;
    key = property.isEmpty() ? juce::Identifier() : juce::Identifier (property);
}

int ValueTreeComparator::compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    // Returned before the direction is applied, so invalid trees stay in front in descending order
    // too; two invalid ones tie.
    if (! first.isValid() || ! second.isValid())
        return (int) first.isValid() - (int) second.isValid();

    // propertyName is public and may change without setSortKey, so the cached key is used only
    // while it still matches.
    const auto property = propertyName.isEmpty()            ? juce::Identifier()
                        : key.toString() == propertyName ? key
                                                         : juce::Identifier (propertyName);

    const auto textOf = [&property] (const juce::ValueTree& tree)
    {
        return property.isNull() ? tree.getType().toString() : tree.getProperty (property).toString();
    };

    const auto a = textOf (first), b = textOf (second);
    auto result = a.compareNatural (b, false);

    // Texts that natural order ties (such as "a1" and "a01") still get a fixed order.
    if (result == 0)
        result = a.compareIgnoreCase (b);
    if (result == 0)
        result = a.compare (b);

    return ascending ? result : -result;
}
