#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/** The local half of a search: the matches among what the user already has on
    disk (the plug-in's preset entries, or the library's samples), sorted into
    the pack nodes of a search screen's results.

    A pass never touches the library or the screen's results: it walks a
    snapshot taken on the message thread and builds a "packs" tree of its own,
    which the screen takes over on the message thread. Entries that it finds
    stale (no store id, file gone) are reported back for the message thread to
    drop from the library. */
class LocalLibrarySearch
{
public:
    /** One entry of the searched tree: the library's own node, which a pass
        never reads, and a private copy taken with it, which passes only read. */
    struct Entry
    {
        juce::ValueTree original, copy;
    };

    /** What every pass needs of an entry's copy, worked out once per snapshot. */
    struct EntryKeys
    {
        juce::String searchText; ///< name, pack, title and producer in upper case, one per line
        int idKey = -1;          ///< equal for equal store ids within the snapshot; -1 without one
        int nameKey = 0;         ///< equal for equal names within the snapshot
        int packKey = 0;         ///< equal for equal "pack" values ("User" for an empty one)
        bool hasPack = false;    ///< has a "pack" key
        bool hasPath = false;    ///< has a "path" key, so its pack may depend on the downloads folder
    };

    /** The entries of a searched tree. Their keys are worked out by the first
        pass that asks for them, on its own thread, so that taking a snapshot
        costs the message thread no more than the copies. */
    class Snapshot
    {
    public:
        std::vector<Entry> entries;

        auto begin() const noexcept { return entries.begin(); }
        auto end() const noexcept   { return entries.end(); }
        size_t size() const noexcept { return entries.size(); }

        /** One per entry, in the same order; safe to ask from any thread. */
        const std::vector<EntryKeys>& keys() const;

    private:
        mutable std::once_flag keysMade;
        mutable std::vector<EntryKeys> entryKeys;
    };

    /** Copies the direct children of the source (message thread, under the
        lock that guards the source). */
    static std::shared_ptr<const Snapshot> takeSnapshot (const juce::ValueTree& source);

    struct Outcome
    {
        juce::ValueTree packs { "packs" }; ///< "All" first, then one node per pack, each with its "presets"
        juce::Array<juce::ValueTree> newPacks;  ///< the pack nodes made by the pass, "All" aside, in order
        juce::Array<juce::ValueTree> stale;     ///< library nodes to drop (Entry::original)
        bool complete = false;                  ///< false when the pass was asked to stop
    };

    /** One pass over the snapshot for the text (empty: everything). Entries
        without a "pack" key are left out; an empty pack is "User"; a file
        below the downloads folder is listed under the folder that holds it.
        Every match goes into "All"; a pack's own list holds each store id and
        each name once. shouldStop is asked before every entry of the snapshot
        and before every entry of a pack's list. */
    static Outcome run (const Snapshot& snapshot, const juce::String& text, const juce::File& downloads,
                        const std::function<bool()>& shouldStop);

    /** The text occurs, ignoring case, in the entry's name, pack, title or producer. */
    static bool matches (const juce::ValueTree& entry, const juce::String& text);

    /** The pack an entry is listed under (its "pack", "User" when empty, or
        the folder of a file below the downloads folder). */
    static juce::String packNameFor (const juce::ValueTree& entry, const juce::File& downloads);

    /** No store id, and no existing file at "path". File system access. */
    static bool isStale (const juce::ValueTree& entry);
};
