#pragma once

#include "core/MySharedData.h"
#include "core/SlicedWork.h"
#include "editor/ColorShiftingComponent.h"
#include "screens/PurchaseWorker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class API_Adaptor;
class InternalPlugin;

/** The two-column result view of a search screen: on the left a scrolling
    column of pack cards (PackColumn), on the right the presets or audio clips
    of the selected pack (PresetColumn) with a "more" button at its foot.

    It mirrors the screen's "Results" tree through value-tree callbacks and
    turns presses on the cards and rows into pack selection, content
    requests, downloads, purchases, preset loading and the opening of audio
    files. A press in the right-hand 20 pixels of a row downloads the row's
    file, or buys the row when its file is on disk; a double click loads it.
    Scrolling to the end of the right column, or "more", pages on.

    Message thread only: component work that a tree change asks for is posted
    with a safe pointer, so it never runs on a view that has gone; a rebuild
    waits for a tick of the process's sliced work, so that it never adds to
    the turn of the message loop that brought the new results. Purchases
    are sent on a worker (PurchaseWorker); the message thread never waits. */
class SearchCols : public ColorShiftingComponent,
                   public juce::ScrollBar::Listener,
                   public juce::ValueTree::Listener,
                   public juce::ChangeListener
{
public:
    class PackColumn;
    class PresetColumn;

    explicit SearchCols (InternalPlugin* plugin);
    ~SearchCols() override;

    /** Binds the owner's results member: a copy is kept, and the view
        listens to the member itself, so that assigning it a new tree reaches
        valueTreeRedirected. */
    void setResultsTree (juce::ValueTree& ownersTree);

    /** The columns stop following the web client and the results (a closing
        screen): no reply, finished download or late change of the results
        asks them for anything any more, and cards not made yet are not made
        (a card asks for its artwork). */
    void stopFollowingTheClient();

    /** For a closing screen (after stopFollowingTheClient): deletes its rows,
        then its cards, a slice of about `ms` at a call; true once none is
        left, so that the view's own destructor is short. */
    bool letGoOfAPart (double ms);

    /** Rebuilds both columns from the results. */
    void updateFromResults();

    /** The "more" button's action: the next page of the current listing, or
        the selected pack's content when the query does not list it yet. */
    void showMore();

    /** Downloads the entry's file when it is not on disk. */
    void downloadItemFile (const juce::ValueTree& entry);

    PackColumn& getPackColumn() noexcept     { return *packColumn; }
    PresetColumn& getPresetColumn() noexcept { return *presetColumn; }
    juce::Viewport& getPackViewport() noexcept   { return packViewport; }
    juce::Viewport& getPresetViewport() noexcept { return presetViewport; }
    juce::ValueTree getResults() const           { return results; }

    /** True while a purchase started from a row waits for the service. */
    bool isPurchasing() const noexcept { return purchase.isBusy(); }

    /** The strip at a row's right end in which a press downloads or buys. */
    static constexpr int buyAreaWidth = 20;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    void scrollBarMoved (juce::ScrollBar*, double) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeRedirected (juce::ValueTree&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    bool following = true;

    InternalPlugin* plugin;
    juce::SharedResourcePointer<MySharedData> sharedData;
    API_Adaptor* client;
    juce::ValueTree results;
    juce::ValueTree* boundTree = nullptr;
    std::unique_ptr<PackColumn> packColumn;
    std::unique_ptr<PresetColumn> presetColumn;
    juce::Viewport packViewport, presetViewport;
    PurchaseWorker purchase;
    SlicedWork rebuildTick;

    void itemClicked (int row, const juce::MouseEvent&);
    void packClicked (int index, const juce::MouseEvent&);
    void buyItem (const juce::ValueTree& entry, const juce::File& localFile);
    void postRebuild();
    void updateMoreButton();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchCols)
};

/** Shows every property of a tree and of its children in a pop-up menu at
    the mouse position (children first, each in a sub-menu titled with its
    type); choosing an entry does nothing. */
void showTreeProperties (const juce::ValueTree& tree);
