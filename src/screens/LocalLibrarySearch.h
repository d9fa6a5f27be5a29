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
    snapshot taken on the message thread and builds a results tree of its own
    (its "packs" already in place), which the screen takes over as it is on
    the message thread. Entries that it finds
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

    /** What every pass needs of an entry's copy, worked out once per chunk. */
    struct EntryTexts
    {
        juce::String searchText; ///< name, pack, title and producer in upper case, one per line
        juce::String idText;     ///< the store id as a key (TreeIndex), empty without one
        juce::String name;
        juce::String pack;       ///< "pack", "User" for an empty one
        bool hasId = false;
        bool hasPack = false;    ///< has a "pack" key
        bool hasPath = false;    ///< has a "path" key, so its pack may depend on the downloads folder
    };

    /** An entry's texts, and its keys within one snapshot. */
    struct EntryKeys
    {
        const EntryTexts* texts = nullptr;
        int idKey = -1;          ///< equal for equal store ids within the snapshot; -1 without one
        int nameKey = 0;         ///< equal for equal names within the snapshot
        int packKey = 0;         ///< equal for equal "pack" values ("User" for an empty one)
    };

    /** A run of consecutive entries of a searched tree. Once in a snapshot it
        never changes, so that the snapshots that follow share it for as long
        as none of its entries changes: a snapshot after a change of one entry
        costs a handful of chunks, not a copy of every entry. */
    class Chunk
    {
    public:
        std::vector<Entry> entries;

        /** One per entry, in the same order; worked out by the first pass
            that asks, on its own thread, so that publishing the chunk costs
            the message thread nothing; safe to ask from any thread. */
        const std::vector<EntryTexts>& texts() const;

        /** Entries a chunk is made with when a tree is cut into chunks. */
        static constexpr size_t preferredSize = 256;

    private:
        mutable std::once_flag textsMade;
        mutable std::vector<EntryTexts> entryTexts;
    };

    /** The entries of a searched tree, in order: a list of shared, unchanging
        chunks. Their keys are worked out by the first pass that asks for
        them, on its own thread, so that taking a snapshot costs the message
        thread no more than the list. */
    class Snapshot
    {
    public:
        Snapshot() = default;
        explicit Snapshot (std::vector<std::shared_ptr<const Chunk>> chunks);

        class Iterator
        {
        public:
            explicit Iterator (std::vector<const Entry*>::const_iterator p) : at (p) {}
            const Entry& operator*() const noexcept { return **at; }
            const Entry* operator->() const noexcept { return *at; }
            Iterator& operator++() noexcept { ++at; return *this; }
            bool operator!= (const Iterator& other) const noexcept { return at != other.at; }
            bool operator== (const Iterator& other) const noexcept { return at == other.at; }

        private:
            std::vector<const Entry*>::const_iterator at;
        };

        Iterator begin() const { return Iterator (entryIndex().begin()); }
        Iterator end() const   { return Iterator (entryIndex().end()); }
        size_t size() const noexcept { return count; }
        const Entry& operator[] (size_t i) const { return *entryIndex()[i]; }

        /** One per entry, in the same order; safe to ask from any thread. */
        const std::vector<EntryKeys>& keys() const;

    private:
        const std::vector<const Entry*>& entryIndex() const;

        std::vector<std::shared_ptr<const Chunk>> chunks;
        size_t count = 0;

        // Made by the first pass that asks, like the keys.
        mutable std::once_flag indexMade;
        mutable std::vector<const Entry*> index;
        mutable std::once_flag keysMade;
        mutable std::vector<EntryKeys> entryKeys;
    };

    /** Copies the direct children of the source (message thread, under the
        lock that guards the source). */
    static std::shared_ptr<const Snapshot> takeSnapshot (const juce::ValueTree& source);

    struct Outcome
    {
        juce::ValueTree results;           ///< the pass's own "Results" tree (SearchResults), which holds packs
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
