#include "content/PresetAccess.h"

namespace
{
    // Distinct from -1, the id of a signed-out user.
    constexpr int noProducer = -11;

    /** A price of 0, sent as a number or as a number's text; anything else
        (missing, a word, a list) is not free. */
    bool isFree (const juce::var& price)
    {
        if (price.isInt() || price.isInt64() || price.isDouble())
            return (double) price == 0.0;

        const auto text = price.toString().trim();
        return price.isString() && text.isNotEmpty() && text.containsOnly ("0123456789.") && text.getDoubleValue() == 0.0;
    }
}

bool isPresetTreeAccessible (const juce::ValueTree& preset, int userId)
{
    if (! (bool) preset.getProperty ("dirty", true))
    {
        if (isFree (preset.getProperty ("price", 1)))
            return true;

        if (preset.getProperty ("pack").toString() == "Core")
            return true;
    }

    if ((bool) preset.getProperty ("owned", false))
        return true;

    const auto asset = preset.getChildWithName ("asset");
    if ((bool) asset.getProperty ("owned", false))
        return true;

    return (int) asset.getProperty ("producer_id", noProducer) == userId;
}
