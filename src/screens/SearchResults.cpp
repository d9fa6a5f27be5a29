/*
 * Changes a results tree in place. Entries from a store reply, from an older tree or given singly
 * take one path: addToPacks finds or makes the pack, then addUnlessHeld appends a copy to "All"
 * and to the pack's own list when the id is new there. Each call that adds entries makes one
 * HeldIds for its batch, which reads a list once and learns of later additions only through add().
 */
#include "screens/SearchResults.h"

#include "content/TreeIndex.h"

#include <deque>
#include <unordered_set>

namespace
{
    // "pack" is both the type of a pack node and the property by which an entry names its pack;
    // clips, like presets, end up in a node's "presets" list.
    const juce::Identifier resultsType ("Results"), packsId ("packs"), presetsId ("presets"), clipsId ("clips"),
                           packType ("pack"), nameId ("name"), idId ("id"), packId ("pack"), ownedId ("owned");

    const juce::String allPackName ("All"), userPackName ("User");

    /** The ids held by the lists that one batch of additions reaches, each
        list read once when first asked about: a list of a large library holds
        thousands of entries, and a reply or a local pass adds hundreds. Ids
        are compared as juce::var compares them; an entry without a usable id
        is looked for in the list itself, as it always was. */
    class HeldIds
    {
    public:
        bool holds (const juce::ValueTree& list, const juce::var& id)
        {
            const auto key = TreeIndex::keyOf (id);
            if (key.isEmpty())
                return list.getChildWithProperty (idId, id).isValid();

            return keysOf (list).count (key) > 0;
        }

        void add (const juce::ValueTree& list, const juce::var& id)
        {
            if (const auto key = TreeIndex::keyOf (id); key.isNotEmpty())
                keysOf (list).insert (key);
        }

    private:
        std::unordered_set<juce::String>& keysOf (const juce::ValueTree& list)
        {
            for (auto& [known, keys] : lists)
                if (known == list)
                    return keys;

            auto& keys = lists.emplace_back (list, std::unordered_set<juce::String>()).second;
            keys.reserve ((size_t) list.getNumChildren());

            for (const auto& child : list)
                if (child.hasProperty (idId))
                    if (const auto key = TreeIndex::keyOf (child[idId]); key.isNotEmpty())
                        keys.insert (key);

            return keys;
        }

        // A deque, since emplace_back leaves references to its elements valid and keysOf hands
        // such references out.
        std::deque<std::pair<juce::ValueTree, std::unordered_set<juce::String>>> lists;
    };

    void addUnlessHeld (juce::ValueTree list, const juce::ValueTree& entry, HeldIds& held)
    {
        // Without an "All" node there is no list for it, and the entry goes into its own pack
        // only.
        if (! list.isValid())
            return;

        const auto& id = entry[idId];
        if (held.holds (list, id))
            return;

        // A tree has one parent, so the entry itself can't sit in two lists, and appending it
        // would take it out of the reply being walked.
        list.appendChild (entry.createCopy(), nullptr);
        held.add (list, id);
    }

    void addToPacks (juce::ValueTree& results, const juce::ValueTree& entry, const SearchResults::PackFiller& fill, HeldIds& held)
    {
        auto packs = results.getOrCreateChildWithName (packsId, nullptr);
        auto all = packs.getChildWithProperty (nameId, allPackName);
        const auto allList = all.isValid() ? all.getOrCreateChildWithName (presetsId, nullptr) : juce::ValueTree();

        auto name = entry[packId].toString();
        if (name.isEmpty())
            name = userPackName;

        auto node = packs.getChildWithProperty (nameId, name);
        if (! node.isValid())
        {
            node = juce::ValueTree (packType);
            node.setProperty (nameId, name, nullptr);
            packs.appendChild (node, nullptr);

            // Filled before its list is first asked about: keysOf then reads the ids the filler
            // put there, and the entry that caused the pack is not added a second time.
            if (fill)
                fill (node);
        }

        addUnlessHeld (allList, entry, held);

        // An entry whose pack is "All" has already been offered to that list.
        if (node != all)
            addUnlessHeld (node.getOrCreateChildWithName (presetsId, nullptr), entry, held);
    }

    void visit (juce::ValueTree& tree, int id, juce::Array<juce::ValueTree>& marked)
    {
        for (auto child : tree)
        {
            // A missing id would convert to 0, hence the hasProperty test. An entry held in "All"
            // and in its pack is two nodes, and both are marked.
            if (child.hasProperty (idId) && (int) child[idId] == id)
            {
                child.setProperty (ownedId, true, nullptr);
                marked.add (child);
            }

            visit (child, id, marked);
        }
    }
}

juce::ValueTree SearchResults::makeEmpty()
{
    return juce::ValueTree (resultsType);
}

juce::ValueTree SearchResults::findPack (juce::ValueTree& results, const juce::String& name)
{
    return results.getOrCreateChildWithName (packsId, nullptr).getChildWithProperty (nameId, name);
}

void SearchResults::addEntry (juce::ValueTree& results, const juce::ValueTree& entry, const PackFiller& fill)
{
    HeldIds held;
    addToPacks (results, entry, fill, held);
}

void SearchResults::addReplyEntries (juce::ValueTree& results, const juce::ValueTree& reply, const PackFiller& fill)
{
    if (! reply.isValid() || reply.getNumChildren() == 0)
        return;

    // An empty "presets" list still wins over "clips"; with neither, the loop below runs over
    // nothing.
    auto list = reply.getChildWithName (presetsId);
    if (! list.isValid())
        list = reply.getChildWithName (clipsId);

    HeldIds held;
    for (const auto& entry : list)
        addToPacks (results, entry, fill, held);
}

juce::ValueTree SearchResults::mergeLocalPass (const juce::ValueTree& localPacks, const juce::ValueTree& oldResults,
                                               const PackFiller& fill)
{
    auto results = localPacks.getParent();
    if (! results.hasType (resultsType) || results.getNumChildren() != 1)
    {
        results = makeEmpty();
        results.appendChild (localPacks, nullptr);
    }

    HeldIds held;

    for (const auto& pack : oldResults.getChildWithName (packsId))
    {
        // Entries of the other packs reach "All" through addToPacks.
        if (pack[nameId].toString() == allPackName)
            continue;

        auto node = findPack (results, pack[nameId].toString());
        if (! node.isValid())
        {
            // A pack the store named: keep what its replies put on it.
            node = juce::ValueTree (packType);
            // The name comes with the properties, so addToPacks finds this node by it and does not
            // make and fill another.
            replaceProperties (node, pack);
            results.getChildWithName (packsId).appendChild (node, nullptr);
        }

        // What the local pass found stays as it is: with id 7 in the new pack and ids 7 and 9 in
        // the old one, only 9 is added.
        for (const auto& entry : pack.getChildWithName (presetsId))
            addToPacks (results, entry, fill, held);
    }

    return results;
}

juce::Array<juce::ValueTree> SearchResults::markOwned (juce::ValueTree& tree, int id)
{
    juce::Array<juce::ValueTree> marked;
    visit (tree, id, marked);
    return marked;
}

void SearchResults::replaceProperties (juce::ValueTree& node, const juce::ValueTree& record)
{
    // The record needs a "name": findPack can't find a node that has lost it.
    node.copyPropertiesFrom (record, nullptr);
}
