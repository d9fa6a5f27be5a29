#pragma once

#include "core/PresetFileListing.h"

#include <cstdint>
#include <optional>

/** The processor's list of preset names worked out away from the message
    thread: a list of names merged with the names of the preset files below
    the plug-in preset folder, in the order of a comparison ignoring case,
    each name once (of a name in both, the list's spelling).

    A worker makes it; the message thread takes the result as it is unless a
    listing of the folder has seen a file come or go since (a save writes
    its file and lists the folder before its outcome arrives), which costs no
    look at the disk, and otherwise merges the names again with the files
    there are then. */
class MergedPresetList
{
public:
    /** Names in list order, not yet merged: take merges them with the disk. */
    explicit MergedPresetList (juce::StringArray names = {});

    /** Any thread: names (put in list order) merged with those below root. */
    static MergedPresetList make (PresetFileListing& files, const juce::File& root, juce::StringArray names);

    /** True when made from this list: the same names in the same places. */
    bool isMadeFrom (const juce::StringArray& list) const;

    /** The merged list, with every change below root that was seen since. */
    juce::StringArray take (PresetFileListing& files, const juce::File& root) &&;

    /** The names (in list order) with each one that the previous list (in
        list order) holds too, letter case and all, taken from that list: the
        two then share their texts, so that comparing them, or letting go of
        one once the other has taken its place, touches no text twice. Any
        thread. */
    static juce::StringArray sharingTexts (juce::StringArray names, const juce::StringArray& previous);

    /** Two lists in list order merged in one pass; of a name in both, the
        first list's spelling is kept. */
    static juce::StringArray merge (const juce::StringArray& list, const juce::StringArray& onDisk);

private:
    juce::StringArray names, merged;
    std::optional<std::uint64_t> listedAt; ///< the listing's count of changes when merged
};
