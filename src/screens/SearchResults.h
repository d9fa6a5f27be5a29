#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** The results tree of a search screen and the changes made to it:

    "Results" > "packs" > "pack" nodes ("name" unique, "id"; "All" with id -1
    holds every result, "User" the results without a pack) > "presets" lists
    of result entries (deep copies of store or library entries), unique by
    "id" within a list.

    Every change is made on the message thread. */
struct SearchResults
{
    /** Fills a pack node that has just been made from the library's pack record. */
    using PackFiller = std::function<void (juce::ValueTree& packNode)>;

    /** A new, empty results tree. */
    static juce::ValueTree makeEmpty();

    /** The pack node with the name, or an invalid tree; "packs" is made when missing. */
    static juce::ValueTree findPack (juce::ValueTree& results, const juce::String& name);

    /** Adds the entries of a reply's "presets" (else "clips") list: each goes
        into "All" (when there is one) and into the node of its "pack" ("User"
        when empty; made and filled when missing), unless the list already
        holds its "id". */
    static void addReplyEntries (juce::ValueTree& results, const juce::ValueTree& reply, const PackFiller& fill);

    /** Adds one entry as addReplyEntries does. */
    static void addEntry (juce::ValueTree& results, const juce::ValueTree& entry, const PackFiller& fill);

    /** A results tree made of a local pass's "packs" (whose new pack nodes the
        caller has filled), into which the entries that the old tree received
        from the store meanwhile are added. When the packs are already in a
        results tree of their own (a pass makes one), that tree is the one
        returned, so that no entry of the pass is put under a new parent. */
    static juce::ValueTree mergeLocalPass (const juce::ValueTree& localPacks, const juce::ValueTree& oldResults,
                                           const PackFiller& fill);

    /** Sets "owned" on every node below the tree whose "id" is id, depth
        first; returns them in that order. */
    static juce::Array<juce::ValueTree> markOwned (juce::ValueTree& tree, int id);

    /** Copies a record's properties onto a node: afterwards the node has
        exactly the record's properties; children are kept. */
    static void replaceProperties (juce::ValueTree& node, const juce::ValueTree& record);
};
