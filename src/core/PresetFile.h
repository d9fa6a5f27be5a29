#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The ".fx" preset file: XML with root "Preset" whose attributes are the
    preset's metadata and its host state as hexadecimal text. */
namespace PresetFile
{
    /** Writes the tree as the preset XML into target, replacing it safely (a
        crash mid-write keeps the old file). */
    bool write (const juce::File& target, const juce::ValueTree& preset);

    /** The root element as a tree, or an invalid tree for a file that is
        missing, too large, not well-formed or has no attribute. */
    juce::ValueTree read (const juce::File& file);

    /** Lower-case hexadecimal bytes separated by one blank. */
    juce::String toHex (const juce::MemoryBlock& data);

    /** The bytes of such text; empty when the text holds none. */
    juce::MemoryBlock fromHex (const juce::String& hex);
}
