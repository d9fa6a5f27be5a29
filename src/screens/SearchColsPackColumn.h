#pragma once

#include "core/SlicedWork.h"
#include "screens/SearchCols.h"

#include <map>
#include <memory>

/** The left-hand column of the result columns: one card per pack of the
    results, in the order they arrived, no two with the same "name". The
    selected card is square (the column's width), the others half as high. */
class SearchCols::PackColumn : public ColorShiftingComponent
{
public:
    class PackItem;

    PackColumn();
    ~PackColumn() override;

    /** Appends a card for every child of the "packs" node whose name no card
        shows yet (cards are never removed or reordered here), selects the
        first card when none is selected, and lays the column out. A card
        costs a moment to make: what a few milliseconds do not make is made
        a few milliseconds at a time on the ticks that follow; those that
        join below the bottom of the column's view show once they are all
        made. */
    void setPacks (const juce::ValueTree& packs);

    /** Makes no more of the cards still to be made. */
    void stopAddingCards();

    /** Cards are still to be made for the last packs given. */
    bool isAddingCards() const noexcept { return pendingPacks.isValid(); }

    /** Selects the card that shows this very pack entry (none for an invalid tree). */
    void setSelectedPack (const juce::ValueTree& pack);

    /** Asks the service for the selected pack's content: audio clips for a
        pack with "producer", presets for one with "id", nothing otherwise. */
    void requestSelectedPackContent();

    /** Takes every card off and clears the selection. The cards are kept
        aside: a card for a pack of the same name is taken back (showing the
        new entry) rather than made again, as every search that lands shows
        much the same packs. */
    void clear();

    /** Deletes cards, shown and kept aside, for about `ms` (at least one);
        true once none is left. A closing screen lets go of its cards so, a
        slice per tick, rather than all in its destructor. */
    bool dropCards (double ms);

    /** The cards kept aside by clear(). */
    size_t getNumSpareCards() const noexcept { return spareCards.size(); }

    /** The card that shows this very entry, or nullptr. */
    PackItem* findItemFor (const juce::ValueTree& pack) const;

    void paint (juce::Graphics&) override {}
    void resized() override;

    static constexpr int gap = 2, footer = 16;

    /** Cards kept aside at most, beyond which the rest are deleted. */
    static constexpr size_t maxSpareCards = 64;

    juce::ValueTree selectedPack;
    juce::OwnedArray<PackItem> items;

private:
    std::map<juce::String, std::unique_ptr<PackItem>> spareCards; // by pack name
    juce::ValueTree pendingPacks; // the packs whose cards are not all made yet
    SlicedWork cardSlices;
    static constexpr double sliceMs = 1.0;

    /** Makes cards for the pending packs for about sliceMs; true when done.
        The column is laid out after the first slice, the last, and those
        that begin while it ends within its view. */
    bool addCards (bool firstSlice);

    PackItem* cardFor (const juce::ValueTree& pack);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackColumn)
};
