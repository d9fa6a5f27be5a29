// SearchLayout: the local half of a search and its worker "Preset Search".

#include "screens/SearchLayout.h"

#include "content/LibraryManager.h"
#include "content/ReplyReleaser.h"
#include "core/InternalPlugin.h"
#include "core/Shared.h"
#include "screens/SearchResults.h"

namespace
{
    const juce::Identifier idId ("id"), nameId ("name");
}

//==============================================================================
SearchLayout::SearchThread::SearchThread (SearchLayout& o)
    : juce::Thread ("Preset Search"), owner (o)
{
}

void SearchLayout::SearchThread::run()
{
    while (! threadShouldExit())
        owner.searchLocalLibrary();
}

//==============================================================================
void SearchLayout::searchLocalLibrary()
{
    if (juce::Thread::getCurrentThread() == &searchThread)
        runLocalPass();
    else
        startLocalSearch();
}

juce::ValueTree SearchLayout::getSourceTree() const
{
    if (client->searchQuery.searchType == SearchQuery::audioClips)
        return sharedData->getLibraryManager()->samples;

    return processor != nullptr ? processor->presets : juce::ValueTree();
}

bool SearchLayout::hasCurrentMirror() const
{
    return sourceMirror != nullptr && sourceMirror->getSource() == getSourceTree();
}

void SearchLayout::startLocalSearch()
{
    // A closing screen searches no more (a late store reply may ask).
    if (! searching)
        return;

    // A new generation also tells the worker to drop the pass under way.
    const auto passGeneration = ++generation;
    pendingGeneration = passGeneration;

    // A screen's first search (or the first over another source) makes its
    // mirror of the library, and copies it, at ticks to come.
    const auto text = client->searchQuery.text;
    if (hasCurrentMirror() && handOverLocalJob (passGeneration, text))
        snapshotSlices.stop();
    else
        snapshotSlices.start ([this, passGeneration, text] { return handOverLocalJob (passGeneration, text); });
}

bool SearchLayout::handOverLocalJob (int passGeneration, const juce::String& text)
{
    if (passGeneration != generation.load())
        return true;

    // A new mirror lists the whole source: that is this tick's slice.
    if (! hasCurrentMirror())
    {
        sourceMirror.reset();
        sourceMirror = std::make_unique<SourceMirror> (getSourceTree(), sharedData->getLibraryManager()->getLock());
        return false;
    }

    auto& mirror = *sourceMirror;
    if (! mirror.copySlice (snapshotSliceMs))
        return false;

    auto next = std::make_shared<LocalJob>();
    next->generation = passGeneration;
    next->snapshot = mirror.snapshot();
    next->text = text;
    next->downloads = downloadsFolder;

    {
        const std::lock_guard<std::mutex> guard (jobMutex);
        job = std::move (next);
    }
    jobReady.notify_one();

    if (! searchThread.isThreadRunning())
        searchThread.startThread();

    return true;
}

void SearchLayout::runLocalPass()
{
    std::shared_ptr<LocalJob> current;
    {
        std::unique_lock<std::mutex> lock (jobMutex);
        jobReady.wait (lock, [this] { return job != nullptr || searchThread.threadShouldExit(); });
        current = std::move (job);
    }

    if (current == nullptr)
        return;

    const auto passGeneration = current->generation;
    auto outcome = LocalLibrarySearch::run (*current->snapshot, current->text, current->downloads, [this, passGeneration]
    {
        return searchThread.threadShouldExit() || generation.load() != passGeneration;
    });

    if (! outcome.complete)
        return;

    // The snapshot goes with the outcome, so that it is let go on the message thread.
    juce::MessageManager::callAsync ([safe = self, passGeneration, outcome, current]
    {
        if (auto* screen = safe.getComponent())
            screen->adoptLocalPass (passGeneration, outcome);
    });
}

void SearchLayout::adoptLocalPass (int passGeneration, LocalLibrarySearch::Outcome outcome)
{
    if (passGeneration != generation.load())
        return;

    pendingGeneration = 0;

    const auto fill = [this] (juce::ValueTree& node) { buildLocalPackResults (node); };
    for (auto node : outcome.newPacks)
        fill (node);

    showResults (SearchResults::mergeLocalPass (outcome.packs, resultsTree, fill));
    dropStaleEntries (outcome.stale);
}

void SearchLayout::showResults (const juce::ValueTree& next)
{
    retiredResults.retire (resultsTree);
    resultsTree = next;
}

void SearchLayout::dropStaleEntries (const juce::Array<juce::ValueTree>& stale)
{
    if (stale.isEmpty())
        return;

    const juce::ScopedLock sl (sharedData->getLibraryManager()->getLock());

    for (auto entry : stale)
        if (auto parent = entry.getParent(); parent.isValid())
            parent.removeChild (entry, nullptr);
}

void SearchLayout::stopSearching()
{
    searching = false;
    snapshotSlices.stop();

    searchThread.signalThreadShouldExit();
    {
        const std::lock_guard<std::mutex> guard (jobMutex);
    }
    jobReady.notify_all();
}

void SearchLayout::windDown()
{
    // Replies that land from now on are for no one.
    client->removeChangeListener (this);
    columns.stopFollowingTheClient();

    stopSearching();
    snapshotSlices.start ([this] { return letGoOfAStep(); });
}

bool SearchLayout::hasWoundDown() const
{
    return ! searching && ! snapshotSlices.isRunning() && ! searchThread.isThreadRunning();
}

/** One step of letting go of what the screen kept: a job the worker never
    took, the last snapshot, then the copies of the entries a run at a time
    (the reply releaser frees them on its thread), then the result columns'
    rows and cards. True when nothing is left. */
bool SearchLayout::letGoOfAStep()
{
    if (searchThread.isThreadRunning())
        return false;

    std::shared_ptr<LocalJob> untaken;
    {
        const std::lock_guard<std::mutex> guard (jobMutex);
        untaken = std::move (job);
    }

    if (untaken != nullptr)
        return false;

    if (sourceMirror != nullptr)
    {
        if (sourceMirror->dropSnapshot() || ! sourceMirror->handOverCopies (copiesToRelease, snapshotSliceMs))
            return false;

        ReplyReleaser::getInstance()->release (std::exchange (copiesToRelease, {}));
        sourceMirror.reset();
        return false;
    }

    return columns.letGoOfAPart (snapshotSliceMs);
}

void SearchLayout::stopSearchThread()
{
    stopSearching();

    // A pass stops at its next entry; it is never killed.
    searchThread.waitForThreadToExit (-1);
}

//==============================================================================
void SearchLayout::buildLocalPackResults (juce::ValueTree node)
{
    const auto id = (int) node.getProperty (idId, -1);
    const auto name = node.getProperty (nameId, "User").toString();
    const auto kind = client->searchQuery.searchType;
    const auto product = kind == SearchQuery::presets || kind == SearchQuery::presetPacks
                             ? (processor != nullptr ? processor->getName() : juce::String())
                             : audioProductName;

    auto* library = sharedData->getLibraryManager();

    if (id != -1)
    {
        const auto record = library->getPackById (product, id);
        if (record.isValid())
        {
            if (record.getNumProperties() > 0 && record[nameId].toString() == name && (int) record[idId] == id)
                SearchResults::replaceProperties (node, record);
            return;
        }
    }

    const auto record = library->getPackByName (product, name);
    if (record.isValid() && record.getNumProperties() > 0 && record != node)
        SearchResults::replaceProperties (node, record);
}
