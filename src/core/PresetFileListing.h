#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

/** The ".fx" files below a folder, at any depth, as they are on disk at the
    time of the call, without reading every folder every time: a folder is
    read again only when its own modification time has changed since it was
    last read (a file created, deleted or renamed in it changes that time),
    and a folder changed in the last few seconds is always read again, so
    that two changes within the clock's resolution are never mistaken for one.
    A walk of a library of many packs is then a look at each folder's time.

    The names are kept in an index ordered by the bytes of their upper-case
    form (the order of JUCE's comparison ignoring case), which a folder read
    again updates by its own names only: finding a name, or the names next to
    it, costs a look at each folder's time and a search of the index, however
    many presets there are.

    Any thread; the folders are read outside the lock, so one caller never
    waits for another's reading. */
class PresetFileListing
{
public:
    PresetFileListing() = default;

    /** Every file, folder by folder. */
    juce::Array<juce::File> filesBelow (const juce::File& root);

    /** Every name once (letter case aside), in index order, as one of its
        files spells it. */
    juce::StringArray namesBelow (const juce::File& root);

    /** namesBelow, and the count of the changes seen below root that they
        follow. */
    juce::StringArray namesBelow (const juce::File& root, std::uint64_t& changes);

    /** The count of the changes below root that the calls so far have seen,
        without a look at the disk. */
    std::uint64_t changesSeen (const juce::File& root);

    /** The most recently modified file whose name (without ".fx") is `name`,
        letter case aside; none when there is no such file. */
    juce::File newestNamed (const juce::File& root, const juce::String& name);

    /** Offers the names in index order, each once with its newest file, to
        `take` until it accepts one (returns true) or every name was offered;
        false when none was accepted. Going forward (direction > 0) it starts
        after `current`, going back before it, wrapping around at the ends; a
        `current` that is not listed starts forward at the first name and back
        at the last but one. `take` runs outside the lock. */
    bool stepFrom (const juce::File& root, const juce::String& current, int direction,
                   const std::function<bool (const juce::String& name, const juce::File& file)>& take);

    /** The index's key of a name. */
    static std::string keyOf (const juce::String& name);

private:
    struct Folder
    {
        std::filesystem::file_time_type modified;
        std::vector<juce::File> files;
        std::vector<std::string> keys; // one per file
        std::vector<juce::String> names; // one per file
        std::vector<std::filesystem::path> folders;
        bool settled = false; // read long enough after its last change to be trusted
    };

    struct Named
    {
        const juce::File* file; // owned by the folder's record
        const juce::String* name;
    };

    using Index = std::map<std::string, std::vector<Named>>;

    /** The folders read below one root, and the index of their names. */
    struct Tree
    {
        std::unordered_map<std::string, Folder> known;
        Index index;
        std::uint64_t changes = 0; ///< counts the updates of the index
    };

    std::mutex lock;
    std::unordered_map<std::string, Tree> trees;

    /** Brings the records of the folders below root up to date; the folders
        met, in walk order. */
    std::vector<std::string> walk (const juce::File& root);

    Tree& treeOf (const juce::File& root); // under the lock
    static void unindex (Index&, const Folder&);
    static void reindex (Index&, Folder&);
    static const Named& newestOf (const std::vector<Named>&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetFileListing)
};
