/*
 * Builds, reuses and stacks the pack cards of the left column, in slices so that a long list does
 * not hold up the message thread. setPacks makes the first slice at once and leaves the rest to
 * the sliced work, with pendingPacks carrying the list from one slice to the next. Each slice
 * walks the list from its start and skips packs that have a card. clear keeps a limited number of
 * cards by pack name, which cardFor takes up again, while dropCards deletes cards and spares for
 * good.
 */
#include "screens/SearchColsPackColumn.h"

#include "content/API_Adaptor.h"
#include "screens/SearchColsPackItem.h"

namespace
{
    const juce::Identifier nameId ("name"), idId ("id"), producerId ("producer");
}

SearchCols::PackColumn::PackColumn()
{
    setName ("packs");
}

SearchCols::PackColumn::~PackColumn() = default;

void SearchCols::PackColumn::setPacks (const juce::ValueTree& packs)
{
    // Replaces a list still in progress; when the first slice finishes the new one, stopping ends
    // the slices left from the old.
    pendingPacks = packs;
    if (addCards (true))
        cardSlices.stop();
    else
        cardSlices.start ([this] { return addCards (false); });
}

bool SearchCols::PackColumn::addCards (bool firstSlice)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + sliceMs;
    const auto packs = pendingPacks;
    // Emptied up front and set again only if time runs out, so an invalid tree afterwards means
    // that all cards are made.
    pendingPacks = {};
    int made = 0;

    for (const auto& pack : packs)
    {
        const auto name = pack[nameId].toString();
        // The name identifies a pack here: a second pack of the same name gets no card.
        const auto shown = std::any_of (items.begin(), items.end(),
                                        [&name] (const PackItem* item) { return item->pack[nameId].toString() == name; });

        if (shown)
            continue;

        // The first new card is made whatever the clock says, so every slice gets further even
        // when the walk used up its time.
        if (made++ > 0 && juce::Time::getMillisecondCounterHiRes() > end)
        {
            pendingPacks = packs;
            break;
        }

        // A card is laid out before it joins the column: a component that is
        // moved on screen asks the display whether its window is minimised.
        auto* card = cardFor (pack);
        const auto w = getWidth();
        // The first card is about to be selected, so it gets its square shape now: at width 200 it
        // is 200 high and the others 100.
        const auto selectsFirst = items.isEmpty() && ! selectedPack.isValid();
        card->setBounds (0, items.isEmpty() ? 0 : items.getLast()->getBottom() + gap, w, selectsFirst ? w : w / 2);
        addAndMakeVisible (items.add (card));
    }

    if (! selectedPack.isValid() && ! items.isEmpty())
        setSelectedPack (items.getFirst()->pack);

    // Once the column reaches past the bottom of its view, the cards of the
    // slices in between join it below its end, where nothing shows them: it
    // grows (and is painted again) only once they are all made, not at
    // every slice.
    const auto done = ! pendingPacks.isValid();
    const auto* view = getParentComponent();
    const auto endsInView = view != nullptr && getBottom() < view->getHeight();
    if (firstSlice || done || endsInView)
    {
        resized();
        repaint();
    }

    return done;
}

void SearchCols::PackColumn::setSelectedPack (const juce::ValueTree& pack)
{
    selectedPack = pack;

    for (auto* item : items)
    {
        item->selected = pack.isValid() && item->pack == pack;
        item->repaint();
    }

    // The selected card is twice as high as the others, so a new selection moves the cards below
    // it.
    resized();
    repaint();
}

SearchCols::PackColumn::PackItem* SearchCols::PackColumn::findItemFor (const juce::ValueTree& pack) const
{
    for (auto* item : items)
        if (item->pack == pack)
            return item;

    return nullptr;
}

void SearchCols::PackColumn::requestSelectedPackContent()
{
    for (auto* item : items)
    {
        if (item->selected)
        {
            item->explore();
            return;
        }
    }
}

SearchCols::PackColumn::PackItem* SearchCols::PackColumn::cardFor (const juce::ValueTree& pack)
{
    // Extracting takes the card out of the spares, so it has one owner when it joins the items.
    if (auto spare = spareCards.extract (pack[nameId].toString()))
    {
        auto* card = spare.mapped().release();
        card->showPack (pack);
        return card;
    }

    return new PackItem (pack);
}

void SearchCols::PackColumn::stopAddingCards()
{
    pendingPacks = {};
    cardSlices.stop();
}

void SearchCols::PackColumn::clear()
{
    pendingPacks = {};
    cardSlices.stop();
    removeAllChildren();

    while (! items.isEmpty())
    {
        std::unique_ptr<PackItem> card (items.removeAndReturn (items.size() - 1));
        // A spare keeps its component but not its picture, which holds down the memory spent on
        // cards out of view.
        card->image = {};
        const auto name = card->pack[nameId].toString();

        // When the spares are full, a name already among them may still replace its card, as that
        // adds none; other cards are deleted at the end of this turn.
        if (spareCards.size() < maxSpareCards || spareCards.count (name) > 0)
            spareCards[name] = std::move (card);
    }

    selectedPack = {};
}

bool SearchCols::PackColumn::dropCards (double ms)
{
    stopAddingCards();
    selectedPack = {};
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;

    for (int dropped = 0; ! items.isEmpty() || ! spareCards.empty(); ++dropped)
    {
        // Checked only after one card has gone, so repeated calls come to an end even with an ms
        // of 0.
        if (dropped > 0 && juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        if (! items.isEmpty())
        {
            removeChildComponent (items.getLast());
            items.removeLast();
        }
        else
        {
            spareCards.erase (spareCards.begin());
        }
    }

    return true;
}

void SearchCols::PackColumn::resized()
{
    const auto w = getWidth();
    auto y = 0;

    for (auto* item : items)
    {
        const auto h = item->selected ? w : w / 2;
        item->setBounds (0, y, w, h);
        y += h + gap;
    }

    // A changed height makes JUCE call resized again; that pass arrives at the same height and
    // ends there.
    setBounds (getX(), getY(), w, y + footer);
}
