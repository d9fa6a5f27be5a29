#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** How much of one reply of the service a screen takes in.

    The service pages its lists; a reply that holds far more (by fault or on
    purpose: anything up to the client's reply cap converts) is converted on
    the client's worker like any other, and the message thread then reads no
    more of it than a screen shows: the first entries of each list, up to the
    bounds below. What is left out is counted, so that the user can be told.
    The README states the bounds. */
namespace ReplyBounds
{
    /** Entries taken from one list of a reply: a page of results. */
    constexpr int entriesPerList = 500;

    /** Nodes taken from one reply in all: its entries and whatever they hold. */
    constexpr int nodesPerReply = 5000;

    /** Pack records that one pack list stores in the library. */
    constexpr int packsPerList = 1000;

    /** News entries that the news page keeps: a list's worth. */
    constexpr int newsEntries = entriesPerList;

    /** A copy of a reply cut to the bounds. */
    struct Copy
    {
        juce::ValueTree tree; ///< the copy; invalid when the reply is
        int left = 0;         ///< the children, anywhere in the reply, that were not copied
        int longestList = 0;  ///< the number of children of the longest list that was cut
    };

    /** A deep copy of the reply in which no node keeps more than maxChildren
        children and no more than maxNodes nodes are copied in all (in order,
        a node before its children). Only what is copied is read, so the cost
        is bounded whatever the reply's size. */
    Copy copy (const juce::ValueTree& reply, int maxChildren = entriesPerList, int maxNodes = nodesPerReply);

    /** The first children of a list, at most maximum of them (shared, not copied). */
    juce::Array<juce::ValueTree> firstChildren (const juce::ValueTree& list, int maximum);

    /** What the user is told of a cut list: "The service sent 150000 results: the first 500 are shown." */
    juce::String cutNotice (const juce::String& what, int shown, int sent);

    /** What the user is told of a reply refused whole for holding more than
        the JSON reader takes in: "The service sent more results than can be read: none are shown." */
    juce::String refusedNotice (const juce::String& what);
}
