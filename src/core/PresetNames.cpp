#include "core/PresetNames.h"

#include "platform/FileOps.h"

bool PresetNames::isSafe (const juce::String& name)
{
    if (name.isEmpty() || name.length() > 255 || name == "." || name == ".." || name.startsWithChar ('~'))
        return false;

    if (name.containsAnyOf ("/\\:*?\"<>|"))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;

    return name.trim().isNotEmpty();
}

juce::File PresetNames::resolve (const juce::File& folder, const juce::String& name)
{
    if (! isSafe (name))
        return {};

    const auto f = folder.getChildFile (name);
    return FileOps::isInsideFolder (f, folder) ? f : juce::File();
}
