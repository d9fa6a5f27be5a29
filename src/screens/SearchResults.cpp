#include "screens/SearchResults.h"

namespace
{
    const juce::Identifier resultsType ("Results"), packsId ("packs"), presetsId ("presets"), clipsId ("clips"),
                           packType ("pack"), nameId ("name"), idId ("id"), packId ("pack"), ownedId ("owned");

    const juce::String allPackName ("All"), userPackName ("User");

    bool listHoldsId (const juce::ValueTree& list, const juce::ValueTree& entry)
    {
        return list.getChildWithProperty (idId, entry[idId]).isValid();
    }

    void addUnlessHeld (juce::ValueTree list, const juce::ValueTree& entry)
    {
        if (list.isValid() && ! listHoldsId (list, entry))
            list.appendChild (entry.createCopy(), nullptr);
    }

    void visit (juce::ValueTree& tree, int id, juce::Array<juce::ValueTree>& marked)
    {
        for (auto child : tree)
        {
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

        if (fill)
            fill (node);
    }

    addUnlessHeld (allList, entry);

    if (node != all)
        addUnlessHeld (node.getOrCreateChildWithName (presetsId, nullptr), entry);
}

void SearchResults::addReplyEntries (juce::ValueTree& results, const juce::ValueTree& reply, const PackFiller& fill)
{
    if (! reply.isValid() || reply.getNumChildren() == 0)
        return;

    auto list = reply.getChildWithName (presetsId);
    if (! list.isValid())
        list = reply.getChildWithName (clipsId);

    for (const auto& entry : list)
        addEntry (results, entry, fill);
}

juce::ValueTree SearchResults::mergeLocalPass (const juce::ValueTree& localPacks, const juce::ValueTree& oldResults,
                                               const PackFiller& fill)
{
    auto results = makeEmpty();
    results.appendChild (localPacks, nullptr);

    for (const auto& pack : oldResults.getChildWithName (packsId))
    {
        if (pack[nameId].toString() == allPackName)
            continue;

        auto node = findPack (results, pack[nameId].toString());
        if (! node.isValid())
        {
            // A pack the store named: keep what its replies put on it.
            node = juce::ValueTree (packType);
            replaceProperties (node, pack);
            results.getChildWithName (packsId).appendChild (node, nullptr);
        }

        for (const auto& entry : pack.getChildWithName (presetsId))
            addEntry (results, entry, fill);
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
    node.copyPropertiesFrom (record, nullptr);
}
