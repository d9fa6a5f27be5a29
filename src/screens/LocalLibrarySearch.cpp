#include "screens/LocalLibrarySearch.h"

#include "content/TreeIndex.h"
#include "core/TreeWithProperties.h"
#include "screens/SearchResults.h"

#include <unordered_map>
#include <unordered_set>

namespace
{
    const juce::Identifier nameId ("name"), packId ("pack"), titleId ("title"), producerId ("producer"),
                           pathId ("path"), idId ("id"), presetsId ("presets"), packType ("pack");

    const juce::String allPackName ("All"), userPackName ("User");

    /** Numbers texts in the order they are first seen: equal texts, equal numbers. */
    struct TextNumbers
    {
        std::unordered_map<juce::String, int> numbers;

        explicit TextNumbers (size_t expected) { numbers.reserve (expected); }

        int numberOf (const juce::String& text)
        {
            return numbers.emplace (text, (int) numbers.size()).first->second;
        }
    };

    /** Makes equal texts among the properties of the entries' copies one
        shared text. A library read from files holds a text of its own for
        every entry's pack, producer and so on, and each pass copies every
        entry it lists, touching each of those texts twice (copy and release):
        shared, they stay in the cache. The copies are held by the chunk
        alone and no pass reads them before this is done. */
    void shareEqualTexts (const std::vector<LocalLibrarySearch::Entry>& entries)
    {
        std::unordered_set<juce::String> texts;
        texts.reserve (entries.size());

        for (const auto& entry : entries)
        {
            auto copy = entry.copy;
            auto* properties = propertiesInPlace (copy);
            if (properties == nullptr)
                continue;

            for (int i = 0; i < copy.getNumProperties(); ++i)
            {
                auto& value = properties[i].value;
                if (! value.isString())
                    continue;

                const auto [text, isNew] = texts.insert (value.toString());
                if (! isNew)
                    value = *text;
            }
        }
    }

    /** The pack an entry names itself ("User" for an empty one). */
    juce::String ownPackName (const juce::ValueTree& entry)
    {
        const auto pack = entry[packId].toString();
        return pack.isEmpty() ? userPackName : pack;
    }

    /** A local path as a file, or nothing for a path that is not absolute. */
    juce::File fileOf (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    /** The pack nodes of one pass, "All" first, and the entries listed in each. */
    struct PassPacks
    {
        struct Pack
        {
            juce::ValueTree list;
            std::vector<size_t> entries; ///< indexes into the snapshot, in its order
        };

        PassPacks (LocalLibrarySearch::Outcome& o, size_t snapshotSize)
            : outcome (o), packOfKey (snapshotSize, -1)
        {
            juce::ValueTree all (packType);
            all.setProperty (nameId, allPackName, nullptr);
            all.setProperty (idId, -1, nullptr);
            outcome.packs.appendChild (all, nullptr);

            // An entry whose pack is called "All" is listed once, in "All".
            packs.push_back ({ all.getOrCreateChildWithName (presetsId, nullptr), {} });
            byName.emplace (allPackName, 0);
        }

        /** The pack an entry is listed under, made at its first match. */
        int packFor (const LocalLibrarySearch::Entry& entry, const LocalLibrarySearch::EntryKeys& keys,
                     const juce::File& downloads)
        {
            if (keys.texts->hasPath)
                return packNamed (LocalLibrarySearch::packNameFor (entry.copy, downloads));

            auto& pack = packOfKey[(size_t) keys.packKey];
            if (pack < 0)
                pack = packNamed (keys.texts->pack);
            return pack;
        }

        int packNamed (const juce::String& name)
        {
            const auto [found, isNew] = byName.emplace (name, (int) packs.size());
            if (isNew)
            {
                juce::ValueTree node (packType);
                node.setProperty (nameId, name, nullptr);
                outcome.packs.appendChild (node, nullptr);
                outcome.newPacks.add (node);
                packs.push_back ({ node.getOrCreateChildWithName (presetsId, nullptr), {} });
            }
            return found->second;
        }

        LocalLibrarySearch::Outcome& outcome;
        std::vector<Pack> packs;
        std::unordered_map<juce::String, int> byName;
        std::vector<int> packOfKey; ///< by EntryKeys::packKey, for entries without a path
    };
}

std::shared_ptr<const LocalLibrarySearch::Snapshot> LocalLibrarySearch::takeSnapshot (const juce::ValueTree& source)
{
    std::vector<std::shared_ptr<const Chunk>> chunks;
    std::shared_ptr<Chunk> chunk;

    for (const auto& child : source)
    {
        if (chunk == nullptr || chunk->entries.size() == Chunk::preferredSize)
        {
            chunk = std::make_shared<Chunk>();
            chunk->entries.reserve (Chunk::preferredSize);
            chunks.push_back (chunk);
        }

        chunk->entries.push_back ({ child, child.createCopy() });
    }

    return std::make_shared<Snapshot> (std::move (chunks));
}

const std::vector<LocalLibrarySearch::EntryTexts>& LocalLibrarySearch::Chunk::texts() const
{
    std::call_once (textsMade, [this]
    {
        shareEqualTexts (entries);
        entryTexts.reserve (entries.size());

        for (const auto& entry : entries)
        {
            const auto& e = entry.copy;
            EntryTexts t;

            t.searchText = juce::StringArray { e[nameId].toString(), e[packId].toString(), e[titleId].toString(),
                                               e[producerId].toString() }.joinIntoString ("\n").toUpperCase();
            t.hasId = e.hasProperty (idId);
            if (t.hasId)
                t.idText = TreeIndex::keyOf (e[idId]);
            t.name = e[nameId].toString();
            t.pack = ownPackName (e);
            t.hasPack = e.hasProperty (packId);
            t.hasPath = e.hasProperty (pathId);

            entryTexts.push_back (std::move (t));
        }
    });

    return entryTexts;
}

LocalLibrarySearch::Snapshot::Snapshot (std::vector<std::shared_ptr<const Chunk>> c)
    : chunks (std::move (c))
{
    for (const auto& chunk : chunks)
        count += chunk->entries.size();
}

const std::vector<const LocalLibrarySearch::Entry*>& LocalLibrarySearch::Snapshot::entryIndex() const
{
    std::call_once (indexMade, [this]
    {
        index.reserve (count);
        for (const auto& chunk : chunks)
            for (const auto& entry : chunk->entries)
                index.push_back (&entry);
    });

    return index;
}

const std::vector<LocalLibrarySearch::EntryKeys>& LocalLibrarySearch::Snapshot::keys() const
{
    std::call_once (keysMade, [this]
    {
        TextNumbers ids (index.size()), names (index.size()), packs (1);
        entryKeys.reserve (index.size());

        for (const auto& chunk : chunks)
        {
            for (const auto& t : chunk->texts())
            {
                EntryKeys k;
                k.texts = &t;
                if (t.hasId)
                    k.idKey = ids.numberOf (t.idText);
                k.nameKey = names.numberOf (t.name);
                k.packKey = packs.numberOf (t.pack);
                entryKeys.push_back (k);
            }
        }
    });

    return entryKeys;
}

bool LocalLibrarySearch::matches (const juce::ValueTree& entry, const juce::String& text)
{
    if (text.isEmpty())
        return true;

    for (const auto* key : { &nameId, &packId, &titleId, &producerId })
        if (entry[*key].toString().containsIgnoreCase (text))
            return true;

    return false;
}

juce::String LocalLibrarySearch::packNameFor (const juce::ValueTree& entry, const juce::File& downloads)
{
    if (entry.hasProperty (pathId))
    {
        const auto file = fileOf (entry[pathId].toString());
        if (file != juce::File() && downloads != juce::File() && file.isAChildOf (downloads))
            return file.getParentDirectory().getFileName();
    }

    return ownPackName (entry);
}

bool LocalLibrarySearch::isStale (const juce::ValueTree& entry)
{
    if (entry.hasProperty (idId))
        return false;

    const auto file = fileOf (entry[pathId].toString());
    return file == juce::File() || ! file.existsAsFile();
}

LocalLibrarySearch::Outcome LocalLibrarySearch::run (const Snapshot& snapshot, const juce::String& text,
                                                     const juce::File& downloads, const std::function<bool()>& shouldStop)
{
    Outcome outcome;

    // The packs are in their results tree from the start: a tree of
    // thousands of entries put under a new parent afterwards would tell each
    // of them, on the thread that takes the pass in.
    outcome.results = SearchResults::makeEmpty();
    outcome.results.appendChild (outcome.packs, nullptr);
    const auto& keys = snapshot.keys();
    PassPacks packs (outcome, snapshot.size());
    auto allList = packs.packs.front().list; // a handle: the list of packs grows

    // Upper case on both sides compares as containsIgnoreCase does; a text
    // without a line break can only be found within one field.
    const auto upperText = text.toUpperCase();
    const auto oneField = ! text.containsChar ('\n');

    for (size_t i = 0; i < snapshot.size(); ++i)
    {
        if (shouldStop())
            return outcome;

        const auto& entry = snapshot[i];
        const auto& k = keys[i];

        if (! k.texts->hasPack)
            continue;

        if (oneField ? ! (text.isEmpty() || k.texts->searchText.contains (upperText)) : ! matches (entry.copy, text))
            continue;

        const auto pack = packs.packFor (entry, k, downloads);

        // A stale entry is still listed by this pass; the next one no longer sees it.
        if (isStale (entry.copy))
            outcome.stale.add (entry.original);

        if (pack != 0)
            packs.packs[(size_t) pack].entries.push_back (i);

        allList.appendChild (entry.copy.createCopy(), nullptr);
    }

    // A pack's own list holds each store id and each name once. Pack by pack,
    // a key is held when the pack that last took it is this one.
    std::vector<size_t> idHolder (snapshot.size(), 0), nameHolder (snapshot.size(), 0);

    for (size_t p = 1; p < packs.packs.size(); ++p)
    {
        auto& pack = packs.packs[p];

        for (const auto i : pack.entries)
        {
            if (shouldStop())
                return outcome;

            const auto& k = keys[i];
            const auto hasId = k.idKey >= 0;

            if ((hasId && idHolder[(size_t) k.idKey] == p) || nameHolder[(size_t) k.nameKey] == p)
                continue;

            if (hasId)
                idHolder[(size_t) k.idKey] = p;
            nameHolder[(size_t) k.nameKey] = p;

            pack.list.appendChild (snapshot[i].copy.createCopy(), nullptr);
        }
    }

    outcome.complete = true;
    return outcome;
}
