#include "platform/SafeFileNames.h"

#include "platform/FileOps.h"

namespace
{
    constexpr size_t maxNameBytes = 255;
}

bool SafeFileNames::isPlainName (const juce::String& name)
{
    if (name.isEmpty() || name.getNumBytesAsUTF8() > maxNameBytes)
        return false;

    // Separators of either system, a home-folder shorthand at the start, and
    // names made only of dots ("." and ".." above all) could leave the folder.
    if (name.containsAnyOf ("/\\") || name.startsWithChar ('~') || name.containsOnly ("."))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;

    return true;
}

juce::File SafeFileNames::childInside (const juce::File& folder, const juce::String& name)
{
    if (folder.getFullPathName().isEmpty() || ! isPlainName (name))
        return {};

    const auto child = folder.getChildFile (name);
    return FileOps::isInsideFolder (child, folder) ? child : juce::File();
}
