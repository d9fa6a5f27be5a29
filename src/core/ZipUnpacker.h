#pragma once

#include <juce_core/juce_core.h>

/** Installs zip packs into the maker folder, all or nothing.

    Every entry must be a regular file or a folder whose path stays inside the
    target folder and starts with one of the content folders that packs carry
    (presets, samples, downloaded clips, sample banks); settings, library,
    updates and the top-level user and configuration files are never written.
    The archive is unpacked into a hidden staging folder beside its target,
    checked, and only then moved into place; a failure at any point restores
    every file it had replaced and removes what it had added. */
class ZipUnpacker
{
public:
    /** contentFolders: the names of the target's sub-folders an entry may
        start with; empty allows any path inside the target. */
    ZipUnpacker (juce::File targetFolder, juce::StringArray contentFolders);

    /** The maker folder with the content folders that packs carry. */
    static ZipUnpacker forMakerFolder();

    /** Installs every "*.zip" file lying directly in the target folder (lower
        case extension only) and deletes it afterwards. */
    void unpackAll() const;

    /** Installs one archive; false, with the target as it was, when any entry
        is refused or anything fails. The archive itself is left alone. */
    bool install (const juce::File& zipFile) const;

    /** Whether an entry name may be written, and where. */
    bool resolveEntry (const juce::String& entryName, juce::File& destination) const;

private:
    juce::File target;
    juce::StringArray contentFolders;

    struct Placement
    {
        juce::File staged, destination, backup;
        bool replaced = false, moved = false;
    };

    bool stage (juce::ZipFile& archive, const juce::File& staging) const;
    bool placeAll (std::vector<Placement>& placements, juce::Array<juce::File>& createdFolders) const;
    static void rollBack (std::vector<Placement>& placements, const juce::Array<juce::File>& createdFolders);
    bool createParentsOf (const juce::File& destination, juce::Array<juce::File>& createdFolders) const;
};
