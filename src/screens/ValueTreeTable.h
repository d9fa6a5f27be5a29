#pragma once

#include "content/API_Adaptor.h"
#include "content/ValueTreeComparator.h"
#include "core/MySharedData.h"
#include "editor/ColorShiftingComponent.h"
#include "screens/PurchaseWorker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

/** The result table of a search screen: a table whose rows are the children
    of one tree (shared with the caller, not copied) and whose columns are
    chosen property keys of those rows. Every cell is a CellComponent.

    Clicking a column's header sorts the tree itself by that column. The table
    keeps one focused row, as a copy, as the only child of `focusedItem`; a
    double click focuses and broadcasts a change (the screen then loads that
    preset). Wheeling or dragging at the very bottom asks the library's web
    client for the next page of the current store search. A row whose file
    reference is a local absolute path can be dragged out as that file.

    The table and its cells live on the message thread. The tree may be
    changed on another thread: the table then takes no lock of its own or the
    message manager's, it only posts its refresh to the message thread. */
class ValueTreeTable : public ColorShiftingComponent,
                       public juce::TableListBoxModel,
                       public juce::DragAndDropTarget,
                       public juce::FileDragAndDropTarget,
                       public juce::DragAndDropContainer,
                       public juce::ValueTree::Listener,
                       public juce::ChangeListener,
                       public juce::ChangeBroadcaster,
                       private juce::AsyncUpdater
{
public:
    explicit ValueTreeTable (juce::ValueTree rows);
    ~ValueTreeTable() override;

    //==============================================================================
    /** One column per key, in this order, replacing the columns there were;
        each titled with its key up to the first "_". */
    void setColumns (const juce::StringArray& keys);

    /** Columns made from a row's properties, its last property leftmost. */
    void addColumnsForRow (const juce::ValueTree& row);

    /** Puts a copy of the row into `focusedItem`, selects the row when it is a
        child of `tree` (the very object), and broadcasts when asked to. */
    void setFocusedItem (const juce::ValueTree& row, bool broadcast);

    /** The copy of the focused row, or the empty `focusedItem` tree. */
    juce::ValueTree getFocusedItem() const;

    /** The next page of the library client's current search, while there is
        one and the client is idle; then scrolls to 95 % of the list. */
    void loadNextPage();

    /** Posts the URL's fields as a form (5000 ms to connect) and waits for the
        answer; the text converted into a "response" tree, empty when nothing
        (or no JSON) came back. Same address policy as every web request.
        Any thread; the message thread never calls it. */
    static API_Adaptor::Result fetchJson (const juce::URL& url);

    /** Buys through the table's own web client, sent on a worker: false when
        nothing was sent (a purchase under way, or signed out). The client
        tells the user the outcome; `done` hears it on the message thread
        while the table lives. */
    bool purchasePreset (int presetId, PurchaseWorker::Done done);

    /** The same for a clip; only a successful purchase is then reported to
        the store and its clip's record asked for. */
    bool purchaseClip (int clipId, PurchaseWorker::Done done);

    API_Adaptor& getWebClient() noexcept { return adaptor; }

    /** Column titles are keys up to their first "_"; the title of an id, or "". */
    juce::String getColumnTitle (int columnId) const;

    /** The direction and column of the last sort. */
    bool isSortedForwards() const noexcept { return sortForwards; }
    int getSortColumnId() const noexcept   { return sortColumnId; }

    /** What a row is painted on: the panel colour, shaded on even rows, mixed
        with the accent while selected. */
    juce::Colour getRowBackground (int rowNumber, bool selected) const;

    /** True when the list is taller than its view and scrolled to its very end. */
    bool isScrolledToBottom() const;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override { fileDragStarted = false; }
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool selected, juce::Component* existing) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void sortOrderChanged (int columnId, bool forwards) override;
    int getColumnAutoSizeWidth (int columnId) override;
    void deleteKeyPressed (int) override {}
    juce::var getDragSourceDescription (const juce::SparseSet<int>& selectedRows) override;
    /** Row drags may leave the window (JUCE lets them). */
    bool mayDragToExternalWindows() const { return true; }

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override { repaint(); }
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override {}
    void itemDropped (const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override { return true; }

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray&, int, int) override {}

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    //==============================================================================
    juce::ValueTree tree;

private:
    bool sortForwards = true;
    int sortColumnId = 1;
    ValueTreeComparator comparator;

public:
    juce::TableListBox listBox;

private:
    API_Adaptor adaptor;
    PurchaseWorker purchase { adaptor };
    juce::SharedResourcePointer<MySharedData> sharedData;

public:
    juce::ValueTree focusedItem { "focusedItem" };

protected:
    /** Hands one local file to the operating system's drag and drop. */
    virtual void startExternalFileDrag (const juce::String& path);

private:
    // Refreshes asked for by callbacks on other threads; handled on the message thread.
    std::mutex pendingMutex;
    juce::ValueTree pendingColumnRow; // the first row added while the header had no columns
    bool sortEchoExpected = false;    // the header reports back the direction it was given
    bool fileDragStarted = false;     // one file drag per press

    void refreshRows();
    void rowAdded (const juce::ValueTree& child);
    void handleAsyncUpdate() override;
    juce::Viewport* getListViewport() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeTable)
};
