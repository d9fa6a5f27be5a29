/*
 * Turns a preset tree into XML text and back, and raw bytes into hexadecimal text and back,
 * reporting failure by false, an invalid tree or an empty block.
 */
#include "core/PresetFile.h"

#include "core/BoundedXml.h"
#include "platform/FileOps.h"

bool PresetFile::write (const juce::File& target, const juce::ValueTree& preset)
{
    const auto xml = preset.createXml();
    if (xml == nullptr)
        return false;

    const auto text = xml->toString();
    return FileOps::replaceWithText (target, text);
}

juce::ValueTree PresetFile::read (const juce::File& file)
{
    const auto xml = BoundedXml::parseFile (file);
    if (xml == nullptr || xml->getNumAttributes() == 0)
        return {};

    return BoundedXml::toValueTree (*xml);
}

juce::String PresetFile::toHex (const juce::MemoryBlock& data)
{
    return juce::String::toHexString (data.getData(), (int) data.getSize(), 1);
}

juce::MemoryBlock PresetFile::fromHex (const juce::String& hex)
{
    // Strict: pairs of hex digits separated by white space; anything else
    // means damaged text, which gives no bytes rather than garbage.
    juce::MemoryOutputStream out;
    // The first digit of a pair waits here for its second; -1 means none is waiting.
    int high = -1;

    for (auto p = hex.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (juce::CharacterFunctions::isWhitespace (c))
        {
            // White space inside a pair, as in "4 f", counts as damage; several blanks between
            // pairs do not.
            if (high >= 0)
                return {};
            continue;
        }

        const auto digit = juce::CharacterFunctions::getHexDigitValue (c);
        if (digit < 0)
            return {};

        if (high < 0)
        {
            high = digit;
        }
        else
        {
            // For "4f" this writes 4 * 16 + 15 = 79.
            out.writeByte ((char) (high * 16 + digit));
            high = -1;
        }
    }

    // A single digit left at the end, as in "4f 0", voids the bytes before it as well.
    if (high >= 0)
        return {};

    return out.getMemoryBlock();
}
