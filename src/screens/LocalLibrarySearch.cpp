#include "screens/LocalLibrarySearch.h"

#include "content/TreeIndex.h"

#include <unordered_map>
#include <unordered_set>

namespace
{
    const juce::Identifier nameId ("name"), packId ("pack"), titleId ("title"), producerId ("producer"),
                           pathId ("path"), idId ("id"), presetsId ("presets"), packType ("pack");

    const juce::String allPackName ("All"), userPackName ("User");

    /** A pack node of the pass with the ids and names its list holds. */
    struct PackList
    {
        juce::ValueTree list;
        std::unordered_set<juce::String> ids, names;

        bool holds (const juce::ValueTree& entry) const
        {
            if (entry.hasProperty (idId) && ids.count (TreeIndex::keyOf (entry[idId])) != 0)
                return true;

            return names.count (entry[nameId].toString()) != 0;
        }

        void add (const juce::ValueTree& entry)
        {
            if (entry.hasProperty (idId))
                ids.insert (TreeIndex::keyOf (entry[idId]));

            names.insert (entry[nameId].toString());
            list.appendChild (entry.createCopy(), nullptr);
        }
    };

    /** A local path as a file, or nothing for a path that is not absolute. */
    juce::File fileOf (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }
}

std::shared_ptr<const LocalLibrarySearch::Snapshot> LocalLibrarySearch::takeSnapshot (const juce::ValueTree& source)
{
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->reserve ((size_t) source.getNumChildren());

    for (const auto& child : source)
        snapshot->push_back ({ child, child.createCopy() });

    return snapshot;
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

    const auto pack = entry[packId].toString();
    return pack.isEmpty() ? userPackName : pack;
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

    juce::ValueTree all (packType);
    all.setProperty (nameId, allPackName, nullptr);
    all.setProperty (idId, -1, nullptr);
    outcome.packs.appendChild (all, nullptr);
    auto allList = all.getOrCreateChildWithName (presetsId, nullptr);

    // An entry whose pack is called "All" is listed once, in "All".
    std::unordered_map<juce::String, PackList> packsByName;
    packsByName.emplace (allPackName, PackList { allList, {}, {} });

    for (const auto& entry : snapshot)
    {
        if (shouldStop())
            return outcome;

        const auto& e = entry.copy;

        if (! matches (e, text) || ! e.hasProperty (packId))
            continue;

        const auto name = packNameFor (e, downloads);
        auto found = packsByName.find (name);

        if (found == packsByName.end())
        {
            juce::ValueTree node (packType);
            node.setProperty (nameId, name, nullptr);
            outcome.packs.appendChild (node, nullptr);
            outcome.newPacks.add (node);
            found = packsByName.emplace (name, PackList { node.getOrCreateChildWithName (presetsId, nullptr), {}, {} }).first;
        }

        // A stale entry is still listed by this pass; the next one no longer sees it.
        if (isStale (e))
            outcome.stale.add (entry.original);

        if (name != allPackName && ! found->second.holds (e))
            found->second.add (e);

        allList.appendChild (e.createCopy(), nullptr);
    }

    outcome.complete = true;
    return outcome;
}
