#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

class StyleSheet;

/** The skin's scheme in the user data: the keys "UISeedColor" (the seed,
    colour 10022 of the default look-and-feel, as lower-case hexadecimal ARGB
    without leading zeros), "sat" and "contrast" of the product's child.
    Message thread. */
namespace SkinSettings
{
    /** Writes the skin's scheme into the tree (nothing when it is invalid). */
    void store (juce::ValueTree productTree, const StyleSheet& skin);

    /** Applies a stored scheme to the default skin; false when the tree holds
        no seed (the skin keeps its scheme then). */
    bool restore (const juce::ValueTree& productTree);

    /** Reads the seed text: every character that is not a hexadecimal digit
        is skipped, the rest accumulated. */
    juce::Colour parseSeed (const juce::String& text);

    /** Stores the scheme into the shared data's product tree, for the colour
        editor when it applies a scheme. */
    void storeInUserData (const StyleSheet& skin);
}
