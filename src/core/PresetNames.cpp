/*
 * Checks names before they become paths, and puts lists of names into one order without
 * duplicates.
 */
#include "core/PresetNames.h"

#include "platform/FileOps.h"

#include <string>
#include <unordered_set>

bool PresetNames::isSafe (const juce::String& name)
{
    if (name.isEmpty() || name.length() > 255 || name == "." || name == ".." || name.startsWithChar ('~'))
        return false;

    if (name.containsAnyOf ("/\\:*?\"<>|"))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;

    // Rejects a name made of blanks only; blanks around other text are allowed.
    return name.trim().isNotEmpty();
}

juce::File PresetNames::resolve (const juce::File& folder, const juce::String& name)
{
    if (! isSafe (name))
        return {};

    const auto f = folder.getChildFile (name);
    // The finished path is tested as well, so the result does not rest on the name check alone.
    return FileOps::isInsideFolder (f, folder) ? f : juce::File();
}

juce::StringArray PresetNames::inListOrder (juce::StringArray names)
{
    bool inOrder = true;
    // The comparison has to be strictly below 0: "Bass" next to "bass" gives 0, so a duplicate
    // also sends the list through the sort below.
    for (int i = 0; inOrder && i < names.size(); ++i)
        inOrder = names[i].isNotEmpty() && (i == 0 || names[i - 1].compareIgnoreCase (names[i]) < 0);
    if (inOrder)
        return names;

    juce::StringArray once;
    std::unordered_set<std::string> known;
    known.reserve ((size_t) names.size());
    for (const auto& name : names)
        if (name.isNotEmpty() && known.insert (name.toLowerCase().toStdString()).second)
            once.add (name);
    once.sort (true);
    return once;
}
