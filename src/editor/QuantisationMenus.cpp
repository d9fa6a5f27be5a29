/*
 * Builds the quantisation and base key popup menus afresh on each call, adding a base to the
 * item's value for its id, so a chosen id carries both the kind of menu and the value.
 */
#include "editor/QuantisationMenus.h"

#include "params/ParameterValueObject.h"

namespace
{
    struct BeatEntry
    {
        const char* name;
        int type;
    };

    constexpr BeatEntry beatEntries[] = {
        { "none", 0 }, { "dotted", 2 }, { "straight", 3 }, { "triplets", 4 }, { "common", 5 }, { "all ints", 6 }
    };

    constexpr const char* keyNames[12] = { "C ", "C#", "D ", "Eb", "E ", "F ", "F#", "G ", "Ab", "A ", "Bb", "B " };

    const juce::Colour keyColour { 0xffadd8e6 };
    constexpr float keyHueStep = 0.02f;
}

juce::PopupMenu createQuantisationMenu (int current, bool pitch)
{
    juce::PopupMenu menu;

    if (pitch)
    {
        // A mask of 10000 or more would run into the beat ids.
        for (const auto& scale : ParameterValueObject::scales)
            menu.addItem (QuantisationMenuIds::pitchBase + scale.mask, scale.name, true, scale.mask == current);
        return menu;
    }

    for (const auto& entry : beatEntries)
    {
        // A current of -1 ticks "none"; 1 has no entry, so nothing is ticked.
        const auto ticked = entry.type == 0 ? current <= 0 : current == entry.type;
        menu.addItem (QuantisationMenuIds::beatBase + entry.type, entry.name, true, ticked);
    }

    return menu;
}

juce::PopupMenu createBaseKeyMenu (int currentKey)
{
    juce::PopupMenu menu;

    // The hue turns by 0.02 per key, so "B " at index 11 is 0.22 of a turn from the base colour.
    for (int i = 0; i < 12; ++i)
        menu.addColouredItem (QuantisationMenuIds::baseKeyBase + i, keyNames[i],
                              keyColour.withRotatedHue (keyHueStep * (float) i), true, i == currentKey);

    return menu;
}
