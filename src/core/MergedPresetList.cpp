/*
 * Merges two name lists, both sorted without regard to case, by walking them side by side. make
 * does this ahead of time and keeps the folder's change count with the result; take hands that
 * result over while the count still matches and otherwise merges again. Input must already be in
 * order, because the walks only move forward.
 */
#include "core/MergedPresetList.h"

#include "core/PresetNames.h"

#include <algorithm>
#include <utility>

MergedPresetList::MergedPresetList (juce::StringArray list)
    : names (std::move (list))
{
}

MergedPresetList MergedPresetList::make (PresetFileListing& files, const juce::File& root, juce::StringArray names)
{
    MergedPresetList list (PresetNames::inListOrder (std::move (names)));
    std::uint64_t changes = 0;
    const auto onDisk = files.namesBelow (root, changes);
    list.merged = merge (list.names, onDisk);
    list.listedAt = changes;
    return list;
}

bool MergedPresetList::isMadeFrom (const juce::StringArray& list) const
{
    // A copy of the list shares its texts: most names are told apart by where they lie.
    return names.size() == list.size()
        && std::equal (names.begin(), names.end(), list.begin(), [] (const juce::String& a, const juce::String& b)
           {
               return a.getCharPointer() == b.getCharPointer() || a == b;
           });
}

juce::StringArray MergedPresetList::take (PresetFileListing& files, const juce::File& root) &&
{
    // A list that came straight from the constructor has no count, so it is always merged below.
    if (listedAt.has_value() && files.changesSeen (root) == *listedAt)
        return std::move (merged);

    return merge (names, files.namesBelow (root));
}

juce::StringArray MergedPresetList::sharingTexts (juce::StringArray names, const juce::StringArray& previous)
{
    for (int i = 0, j = 0; i < names.size() && j < previous.size();)
    {
        // Names that differ only in case compare as 0 and move both indexes on, but their texts
        // stay separate.
        const auto order = names[i].compareIgnoreCase (previous[j]);
        if (order == 0 && names[i] == previous[j])
            names.getReference (i) = previous[j];
        if (order <= 0)
            ++i;
        if (order >= 0)
            ++j;
    }
    return names;
}

juce::StringArray MergedPresetList::merge (const juce::StringArray& list, const juce::StringArray& onDisk)
{
    juce::StringArray result;
    result.ensureStorageAllocated (list.size() + onDisk.size());
    for (int i = 0, j = 0; i < list.size() || j < onDisk.size();)
    {
        // A list that has run out yields to the other. With list Bass, Pad and onDisk bass, Lead
        // the orders are 0, 1, -1, giving Bass, Lead, Pad.
        const auto order = i == list.size() ? 1 : j == onDisk.size() ? -1 : list[i].compareIgnoreCase (onDisk[j]);
        if (order <= 0)
            result.add (list[i++]);
        else if (onDisk[j].isNotEmpty())
            result.add (onDisk[j++]);
        else
            ++j;
        if (order == 0)
            ++j;
    }
    return result;
}
