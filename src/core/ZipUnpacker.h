#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Installs zip packs into the maker folder, all or nothing.

    Every entry must be a regular file or a folder whose path stays inside the
    target folder and starts with one of the content folders that packs carry
    (presets, samples, downloaded clips, sample banks); settings, library,
    updates and the top-level user and configuration files are never written.
    The archive is unpacked into a hidden staging folder beside its target,
    checked, and only then moved into place; a failure at any point restores
    every file it had replaced and removes what it had added.

    An archive that would unpack to more than the limits allow is refused
    before anything is written, by the sizes its directory declares; an entry
    that unpacks to more than it declared is refused while it is written. */
class ZipUnpacker
{
public:
    /** What an archive may unpack to. */
    struct Limits
    {
        juce::int64 totalBytes = (juce::int64) 4 << 30; ///< all entries together
        int entries = 20000;
        /** No entry may unpack to more than this many times its compressed
            size, once it unpacks to more than ratioFloorBytes. */
        double ratio = 100.0;
        juce::int64 ratioFloorBytes = 1 << 20;
    };

    /** contentFolders: the names of the target's sub-folders an entry may
        start with; empty allows any path inside the target. */
    ZipUnpacker (juce::File targetFolder, juce::StringArray contentFolders);
    ZipUnpacker (juce::File targetFolder, juce::StringArray contentFolders, Limits limits);

    /** The maker folder with the content folders that packs carry. */
    static ZipUnpacker forMakerFolder();

    /** Installs every "*.zip" file lying directly in the target folder (lower
        case extension only) and deletes it afterwards. */
    void unpackAll() const;

    /** Installs one archive; false, with the target as it was, when any entry
        is refused or anything fails, or when shouldStop (asked between
        entries and while writing them) says so before the archive has been
        unpacked. The archive itself is left alone. */
    bool install (const juce::File& zipFile, const std::function<bool()>& shouldStop = {}) const;

    /** Whether the sizes and the count of entries that the archive's
        directory declares stay within the limits. */
    bool isWithinLimits (const juce::File& zipFile) const;

    /** Whether an entry name may be written, and where. */
    bool resolveEntry (const juce::String& entryName, juce::File& destination) const;

private:
    juce::File target;
    juce::StringArray contentFolders;
    Limits limits;

    struct Placement
    {
        juce::File staged, destination, backup;
        bool replaced = false, moved = false;
    };

    bool stage (juce::ZipFile& archive, const juce::File& staging, const std::function<bool()>& shouldStop) const;
    bool placeAll (std::vector<Placement>& placements, juce::Array<juce::File>& createdFolders) const;
    static void rollBack (std::vector<Placement>& placements, const juce::Array<juce::File>& createdFolders);
    bool createParentsOf (const juce::File& destination, juce::Array<juce::File>& createdFolders) const;
};
