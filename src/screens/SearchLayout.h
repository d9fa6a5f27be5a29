#pragma once

#include "core/MySharedData.h"
#include "core/RetiredTrees.h"
#include "core/SlicedWork.h"
#include "editor/ColorShiftingComponent.h"
#include "screens/LocalLibrarySearch.h"
#include "screens/SearchBox.h"
#include "screens/SearchCols.h"
#include "screens/SourceMirror.h"
#include "screens/ValueTreeTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class API_Adaptor;
class InternalPlugin;

/** The search screen of the store and the local library: a search box, a mode
    button, the two result columns and a result table over one results tree
    (format: SearchResults).

    Every search has two halves. The store half goes through the library's web
    client, whose query all search screens of the process share; its replies
    are added to the results on the message thread. The local half runs on the
    screen's worker "Preset Search" over a snapshot of the library taken on the
    message thread (its copies made a slice per tick); the worker builds a tree of its own, which is handed over
    to the message thread and swapped in. The message thread never waits for a
    pass: a new search only tells the worker, which drops the pass under way.
    Results trees are changed on the message thread only. */
class SearchLayout : public ColorShiftingComponent,
                     public juce::ChangeListener,
                     public juce::Label::Listener,
                     public juce::ComboBox::Listener,
                     public juce::Button::Listener,
                     public juce::ValueTree::Listener,
                     public juce::Timer
{
public:
    explicit SearchLayout (InternalPlugin* processor);
    ~SearchLayout() override;

    //==============================================================================
    /** Shows the query's search kind on the mode button and lays the screen out. */
    void updateModeButton();

    /** The results become a new, empty "Results" tree. */
    void clearResults();

    /** Adds a store reply's "presets" (or "clips") to the results. */
    void buildResults (juce::ValueTree reply);

    /** Marks every result with the id as owned, and asks the processor's web
        client for the bought item's record. */
    void markOwned (juce::ValueTree tree, int id);

    /** On the message thread: starts the local half of the current search
        (the pass under way, if any, is dropped). On the worker: one pass. */
    void searchLocalLibrary();

    /** Copies the library's record of the pack (by id, else by name) onto the
        pack node; asks the store for it when the library has none yet. */
    void buildLocalPackResults (juce::ValueTree packNode);

    //==============================================================================
    juce::ValueTree getResults() const { return resultsTree; }
    API_Adaptor& getClient() const noexcept { return *client; }
    SearchBox& getSearchBox() noexcept { return searchBox; }
    SearchCols& getColumns() noexcept { return columns; }
    ValueTreeTable& getResultTable() noexcept { return resultTable; }
    juce::Button& getModeButton() noexcept { return modeButton; }
    juce::ValueTree getFocusedTree() const { return focusedTree; }

    /** For a screen that is closing: it stops following the web client's
        replies, the local half ends for good without waiting (the pass under
        way is dropped, the worker told to end, and no search starts it
        again), and what it kept of the library, then the result columns'
        rows and cards, are let go a short step per tick once the worker has
        ended. */
    void windDown();

    /** True once windDown has finished: deleting the screen then waits for
        no worker and frees no copy of the library and no card. */
    bool hasWoundDown() const;

    /** True while a local pass has been asked for and its results are not in yet. */
    bool isLocalSearchPending() const noexcept { return pendingGeneration.load() != 0; }

    /** The product under which the library keeps audio packs. */
    static const juce::String audioProductName;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** Where the offline notice shows: beside the search controls, clear of
        every result (right of the search row in the tall layout, under the
        search box in the wide one). */
    juce::Rectangle<int> getOfflineNoticeArea() const;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void labelTextChanged (juce::Label*) override;
    void comboBoxChanged (juce::ComboBox*) override {}
    void buttonClicked (juce::Button*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void timerCallback() override;

    /** The worker "Preset Search": waits for a search and runs its pass. */
    class SearchThread : public juce::Thread
    {
    public:
        explicit SearchThread (SearchLayout& owner);
        void run() override;

    private:
        SearchLayout& owner;
    };

private:
    juce::SharedResourcePointer<MySharedData> sharedData;
    API_Adaptor* client;
    InternalPlugin* processor;
    juce::ValueTree focusedTree { "focused" };
    RetiredTrees retiredResults { [this] { return isLocalSearchPending(); } };
    juce::ValueTree resultsTree { "results" };
    SearchBox searchBox { "search", "search" };
    ValueTreeTable resultTable { resultsTree };
    juce::DrawableButton libraryButton { "Library", juce::DrawableButton::ImageOnButtonBackground };
    juce::TextButton modeButton;
    SearchCols columns;
    SearchThread searchThread { *this };

public:
    bool showModeButton = false;

private:
    //==============================================================================
    // The local half. The message thread fills `job` and raises `generation`;
    // the worker takes the job under `jobMutex` (held only for the exchange)
    // and gives up a pass as soon as the generation moves on.
    struct LocalJob
    {
        int generation = 0;
        std::shared_ptr<const LocalLibrarySearch::Snapshot> snapshot;
        juce::String text;
        juce::File downloads;
    };

    std::mutex jobMutex;
    std::condition_variable jobReady;
    std::shared_ptr<LocalJob> job;
    std::atomic<int> generation { 0 }, pendingGeneration { 0 };
    bool searching = true; // message thread

    // Message thread: the searched tree, mirrored for cheap snapshots. The
    // copies a snapshot needs are made a slice per tick before the job goes
    // to the worker.
    std::unique_ptr<SourceMirror> sourceMirror;
    SlicedWork snapshotSlices;
    std::vector<juce::ValueTree> copiesToRelease; // a closing screen's, handed over a run at a time
    static constexpr double snapshotSliceMs = 1.0;

    juce::Component::SafePointer<SearchLayout> self { this };

    juce::ValueTree getSourceTree() const;
    bool hasCurrentMirror() const;
    void startLocalSearch();
    bool handOverLocalJob (int passGeneration, const juce::String& text);
    void runLocalPass();
    void adoptLocalPass (int passGeneration, LocalLibrarySearch::Outcome outcome);

    /** Shows a new results tree. The one shown until now may hold thousands
        of results: it is let go of a slice at a time. */
    void showResults (const juce::ValueTree& next);
    void dropStaleEntries (const juce::Array<juce::ValueTree>& stale);
    void stopSearching();
    void stopSearchThread();
    bool letGoOfAStep();

    void handleClientReplies();
    void startSearch();
    void showQueryText();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchLayout)
};
