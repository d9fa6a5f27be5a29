/*
 * Sends web requests from a queue, one per run of a worker thread, and keeps the replies in a list
 * that other threads read. enqueue wakes the worker or its timer; run posts the oldest request or
 * starts its download, then announces the outcome. Once the thread has ended, timerCallback calls
 * workerStopped, which starts it again while requests wait and drops old results. The queue, the
 * results and the download tasks have a lock each, and reply trees are freed only after the result
 * lock is released. The user tree and the service configuration belong to the whole process,
 * behind a spin lock.
 */
#include "content/API_Adaptor.h"

#include "content/JsonToJuceReader.h"
#include "content/ReplyReleaser.h"
#include "core/MySharedData.h"
#include "platform/UrlPolicy.h"

#include <optional>
#include <utility>

namespace
{
    /** The user tree and the configuration that every client of the process reads. */
    struct ProcessWide
    {
        juce::SpinLock lock;
        juce::ValueTree userTree { "userData" };
        AppConfig config;
        // Tells "not read yet" from a configuration whose address is empty, so that an offline
        // process does not read the file again at every call.
        bool configKnown = false;
    };

    ProcessWide& processWide()
    {
        static ProcessWide shared;
        return shared;
    }

    /** The trees of results taken out of the list under the result lock,
        let go of once the lock is released (declared before the lock): a
        reply converted from megabytes of JSON costs milliseconds to free,
        which the message thread must not spend, so another thread does it. */
    struct DroppedTrees
    {
        ~DroppedTrees()
        {
            auto* releaser = ReplyReleaser::getInstanceWithoutCreating();
            // The exchange empties the array's own slot, so this list keeps no second reference to
            // a tree it hands over. Without a releaser the trees are freed here, on the calling
            // thread.
            for (auto& tree : trees)
                if (releaser != nullptr)
                    releaser->release (std::exchange (tree, {}));
        }

        void removeFrom (API_Adaptor::ResultList& list, int index)
        {
            // The tree is kept before the entry goes: the reference from getReference is dead
            // after the removal.
            trees.add (list.getReference (index).tree);
            list.remove (index);
        }

        /** Keeps the trees of the results stored under the path, which the caller is about to replace. */
        void keepTreesUnder (const API_Adaptor::ResultList& list, const juce::String& path)
        {
            // Copying a ValueTree only adds a reference, so this is cheap under the lock, and the
            // removal in addResult then frees no tree there.
            for (const auto& result : list)
                if (result.url.toString (false) == path)
                    trees.add (result.tree);
        }

        juce::Array<juce::ValueTree> trees;
    };
}

//==============================================================================
API_Adaptor::Request API_Adaptor::RequestQueue::getRequestAt (int index) const
{
    // Held over both the range check and the copy, so the entry cannot be removed between them.
    const ScopedLockType sl (getLock());
    return juce::isPositiveAndBelow (index, size()) ? getReference (index) : Request();
}

API_Adaptor::Result API_Adaptor::ResultList::getLast() const
{
    return isEmpty() ? Result() : getReference (size() - 1);
}

//==============================================================================
API_Adaptor::API_Adaptor() : juce::Thread ("API connection")
{
    if (MySharedData::getCrashLogFile().existsAsFile())
        sendCrashLog();

    results.ensureStorageAllocated (4);
    // Created here because DroppedTrees only looks for an existing releaser and never makes one.
    ReplyReleaser::getInstance();
}

API_Adaptor::~API_Adaptor()
{
    // Weak references to this client turn null first, so a call still waiting on the message
    // thread finds no half-destroyed object.
    masterReference.clear();
    crashUpload.reset();
    // The worker goes before the timer, because run starts the timer itself and could revive one
    // that was stopped earlier.
    stopWorker (destructorWaitMs);
    stopTimer();

    requests.clearQuick();
    {
        DroppedTrees dropped;
        const juce::ScopedLock sl (results.getLock());
        for (int i = results.size(); --i >= 0;)
            dropped.removeFrom (results, i);
    }

    // Deleting a task cancels its transfer and waits for its thread; that
    // happens outside the lock, since a finishing task calls back into us.
    juce::OwnedArray<FileDownloadTask> tasks;
    {
        const juce::ScopedLock sl (downloadLock);
        tasks.swapWith (downloadTasks);
    }
    tasks.clear();
}

//==============================================================================
void API_Adaptor::enqueue (const juce::URL& url, int kind, const juce::String& target)
{
    // The parameters count: page=1 and page=2 of one search both wait, while a second page=1 is
    // dropped. Kind and target are not compared, and a request the worker has already taken no
    // longer blocks an equal one.
    const auto key = url.toString (true);

    {
        // Checked and appended in one step, so that two threads cannot both add it.
        const juce::ScopedLock sl (requests.getLock());

        for (int i = requests.size(); --i >= 0;)
            if (requests.getReference (i).url.toString (true) == key)
                return;

        requests.add ({ url, kind, target });
    }

    // A running worker takes no second request, so the timer must notice its end and start it
    // again. A fresh worker starts the timer from run.
    if (isThreadRunning())
        startTimer (timerPeriodMs);
    else
        startThread();
}

API_Adaptor::Result API_Adaptor::request (const juce::URL& url, bool blocking)
{
    if (getBaseAddress().isEmpty())
        return {};

    if (! blocking)
    {
        enqueue (url, formPostKind, {});
        return {};
    }

    // This post runs on the caller's thread and is never published in activeRequest, so
    // abandonRequestInFlight does not cancel it.
    storeResult (url, postAndRead (url, requestTimeoutMs));
    sendChangeMessage();

    const juce::ScopedLock sl (results.getLock());
    return results.getLast();
}

void API_Adaptor::stopWorker (int timeoutMs)
{
    // Cancelling first lets the wait below end soon, instead of lasting until the post in flight
    // times out.
    abandonRequestInFlight();
    stopThread (timeoutMs);
}

void API_Adaptor::abandonRequestInFlight()
{
    {
        // Under the result lock: the worker checks the flag and stores its
        // reply in one step of that lock, so a reply is either stored before
        // this returns or never.
        const juce::ScopedLock sl (results.getLock());
        signalThreadShouldExit();
    }

    // The flag is set before the cancel: a worker that has not yet published its request stops at
    // the flag, and one that has is cut off here.
    activeRequest.cancel();
}

//==============================================================================
void API_Adaptor::run()
{
    // (Re)started unconditionally: startTimer is guarded by JUCE's timer lock,
    // isTimerRunning is not.
    startTimer (timerPeriodMs);

    // A cancel meant for an earlier run; one meant for this run also sets
    // the thread's exit flag, which postCancellable checks.
    activeRequest.reset();

    // (juce::URL is copied by construction only: its copy assignment hands a
    // null pointer to memcpy for an empty post body.)
    std::optional<Request> first;
    {
        const juce::ScopedLock sl (requests.getLock());
        if (requests.isEmpty())
            return;

        first.emplace (requests.getReference (0));
        requests.remove (0);

        // Set under the same lock as the removal, so a waiting download is at every moment either
        // in the queue or named here.
        if (first->kind == downloadKind)
            downloadBeingStarted = first->target;
    }

    const auto& next = *first;

    if (next.kind == formPostKind || next.kind == longFormPostKind)
    {
        const auto isLong = next.kind == longFormPostKind;
        busy = isLong;
        const auto text = postCancellable (next.url, isLong ? longPostTimeoutMs : queuedPostTimeoutMs);
        busy = false;

        // Leaving here also skips the change message, so listeners hear nothing of an abandoned
        // request.
        if (! storeUnlessAbandoned (next.url, text))
            return;
    }
    else if (next.kind == downloadKind)
    {
        startDownloadTask (next.url, next.target);

        const juce::ScopedLock sl (requests.getLock());
        downloadBeingStarted.clear();
    }

    sendChangeMessage();
}

void API_Adaptor::timerCallback()
{
    // A self-deleting client also waits for its crash log's upload.
    if (isThreadRunning() || isUploadingCrashLog())
        return;

    // Stopped before workerStopped, since a worker started there turns the timer on again and a
    // later stop would leave waiting requests without it.
    stopTimer();
    workerStopped();
}

void API_Adaptor::workerStopped()
{
    // Only the count is taken under the lock, which is released before the thread starts and wants
    // the same lock.
    const auto waiting = [this]
    {
        const juce::ScopedLock sl (requests.getLock());
        return requests.size();
    }();

    if (waiting > 0)
        startThread();

    purgeOldResults();
}

//==============================================================================
juce::String API_Adaptor::readReply (WebRequest& request)
{
    juce::MemoryOutputStream body;

    // A body that breaks off or exceeds 32 MiB is dropped whole, so half a reply never reaches the
    // JSON reader.
    if (! request.open() || ! request.readAll (body, (size_t) maxReplyBytes))
        return {};

    return body.toString();
}

juce::String API_Adaptor::postAndRead (const juce::URL& url, int timeoutMs)
{
    return sendAndRead (url, timeoutMs, true);
}

juce::String API_Adaptor::getAndRead (const juce::URL& url, int timeoutMs)
{
    return sendAndRead (url, timeoutMs, false);
}

juce::String API_Adaptor::sendAndRead (const juce::URL& url, int timeoutMs, bool post)
{
    WebRequest request (url, post, timeoutMs);
    return readReply (request);
}

juce::String API_Adaptor::postCancellable (const juce::URL& url, int timeoutMs)
{
    WebRequest request (url, true, timeoutMs);

    if (threadShouldExit() || ! activeRequest.publish (request))
        return {};

    auto text = readReply (request);
    // Withdrawn before the request is destroyed at the end of this scope; otherwise a cancel from
    // another thread could reach a dead object.
    activeRequest.withdraw();
    return text;
}

//==============================================================================
void API_Adaptor::storeResult (const juce::URL& url, const juce::String& text)
{
    // Nothing is stored for such a text, and an earlier reply under the same path stays in place.
    if (text.startsWith ("file"))
        return;

    // Converted before the lock is taken, so a large reply does not hold up the threads that read
    // the list.
    const auto result = makeResult (url, text);
    DroppedTrees replaced;
    const juce::ScopedLock sl (results.getLock());
    replaced.keepTreesUnder (results, url.toString (false));
    addResult (result);
}

bool API_Adaptor::storeUnlessAbandoned (const juce::URL& url, const juce::String& text)
{
    // An early way out that saves the conversion; the check under the lock below is the one that
    // decides.
    if (threadShouldExit())
        return false;

    // True although nothing is stored: the request was not abandoned, so run still sends its
    // change message.
    if (text.startsWith ("file"))
        return true;

    const auto result = makeResult (url, text);
    DroppedTrees replaced;
    const juce::ScopedLock sl (results.getLock());

    if (threadShouldExit())
        return false;

    replaced.keepTreesUnder (results, url.toString (false));
    addResult (result);
    return true;
}

API_Adaptor::Result API_Adaptor::makeResult (const juce::URL& url, const juce::String& text)
{
    // Starts with an empty "response" tree, which stays when the text is not usable JSON, so
    // readers get a valid tree without properties.
    Result result { text, juce::ValueTree ("response"), 0, url };

    const auto converted = JsonToJuceReader::convert (text, result.tree.getType(), &result.tooLarge);
    if (converted.isValid())
        result.tree = converted;

    // Stamped after the conversion, so the time spent on a large reply does not shorten its life
    // in the list.
    result.timeMs = juce::Time::getMillisecondCounter();
    return result;
}

void API_Adaptor::addResult (const Result& result)
{
    // Parameters are left out, so the reply for page=2 replaces that for page=1. The new one goes
    // to the end, which keeps the list ordered oldest first.
    const auto path = result.url.toString (false);

    for (int i = results.size(); --i >= 0;)
        if (results.getReference (i).url.toString (false) == path)
            results.remove (i);

    results.add (result);
}

API_Adaptor::Result API_Adaptor::getResult (const juce::URL& url) const
{
    // The returned copy shares its tree with the stored entry, so a change to one shows in the
    // other.
    const auto path = url.toString (false);
    const juce::ScopedLock sl (results.getLock());

    for (int i = results.size(); --i >= 0;)
        if (results.getReference (i).url.toString (false) == path)
            return results.getReference (i);

    return {};
}

void API_Adaptor::removeResult (const Result& result)
{
    // Compared with parameters, unlike getResult: handing in the result of page=1 leaves a stored
    // reply for page=2 alone.
    const auto key = result.url.toString (true);
    DroppedTrees dropped;
    const juce::ScopedLock sl (results.getLock());

    for (int i = results.size(); --i >= 0;)
        if (results.getReference (i).url.toString (true) == key)
            dropped.removeFrom (results, i);
}

void API_Adaptor::removeHandledResult (const Result& result)
{
    // The URL alone is not enough: if the reply stamped 1000 was handled while an equal request
    // stored one stamped 1200, only the stamp tells them apart, and the newer one stays.
    const auto key = result.url.toString (true);
    DroppedTrees dropped;
    const juce::ScopedLock sl (results.getLock());

    for (int i = results.size(); --i >= 0;)
        if (results.getReference (i).timeMs == result.timeMs && results.getReference (i).url.toString (true) == key)
            dropped.removeFrom (results, i);
}

void API_Adaptor::purgeOldResults()
{
    purgeOldResults (juce::Time::getMillisecondCounter());
}

// An age of exactly 5000 ms is kept, 5001 goes. Across the wrap, a stamp of 4294967000 and a nowMs
// of 5000 give 296 + 5000 = 5296, so that result is dropped.
void API_Adaptor::purgeOldResults (juce::uint32 nowMs)
{
    DroppedTrees dropped;
    const juce::ScopedLock sl (results.getLock());

    // Unsigned difference: right across a wrap of the millisecond counter.
    for (int i = results.size(); --i >= 0;)
        if ((juce::uint32) (nowMs - results.getReference (i).timeMs) > resultLifetimeMs)
            dropped.removeFrom (results, i);
}

int API_Adaptor::getNumResults() const
{
    const juce::ScopedLock sl (results.getLock());
    return results.size();
}

API_Adaptor::Result API_Adaptor::getResultAt (const ResultList& list, int index)
{
    // Takes no lock: meant for a private copy of the list or a caller that holds the lock;
    // getResultAtLocked is for the shared list.
    return juce::isPositiveAndBelow (index, list.size()) ? list.getReference (index) : Result();
}

API_Adaptor::Result API_Adaptor::getResultAtLocked (const ResultList& list, int index)
{
    const juce::ScopedLock sl (list.getLock());
    return getResultAt (list, index);
}

//==============================================================================
void API_Adaptor::setUserTree (juce::ValueTree tree)
{
    auto& shared = processWide();
    const juce::SpinLock::ScopedLockType sl (shared.lock);
    // The lock guards the handle, not the properties: the tree is shared with its owner, whose
    // later changes requests see.
    shared.userTree = tree;
}

juce::ValueTree API_Adaptor::getUserTree()
{
    auto& shared = processWide();
    const juce::SpinLock::ScopedLockType sl (shared.lock);
    return shared.userTree;
}

void API_Adaptor::setServiceConfig (const AppConfig& config)
{
    auto& shared = processWide();
    const juce::SpinLock::ScopedLockType sl (shared.lock);
    shared.config = config;
    shared.configKnown = true;
}

AppConfig API_Adaptor::getServiceConfig()
{
    auto& shared = processWide();

    {
        const juce::SpinLock::ScopedLockType sl (shared.lock);
        if (shared.configKnown)
            return shared.config;
    }

    // Read outside the lock; a racing first reader reads the same file.
    const auto loaded = AppConfig::loadFrom (MySharedData::getConfigFile());

    const juce::SpinLock::ScopedLockType sl (shared.lock);
    // Checked again because setServiceConfig may have run during the read; its configuration then
    // wins over the one from the file.
    if (! shared.configKnown)
    {
        shared.config = loaded;
        shared.configKnown = true;
    }

    return shared.config;
}

juce::String API_Adaptor::getBaseAddress()
{
    return getServiceConfig().serviceBaseUrl;
}

juce::URL API_Adaptor::endpoint (const juce::String& path)
{
    // Joined without adding a slash, so the base address must end in one for paths such as
    // "customer/login/".
    return juce::URL (getBaseAddress() + path);
}

juce::String API_Adaptor::getUserEmailText()
{
    return getUserTree()["email"].toString();
}

bool API_Adaptor::hasUserEmail()
{
    // A property with an empty text still counts, so this can be true while getUserEmailText
    // returns "".
    return getUserTree().hasProperty ("email");
}

int API_Adaptor::getUserIdNumber()
{
    // Fetched once, so the check and the read see the same tree even if setUserTree swaps it in
    // between.
    const auto tree = getUserTree();
    return tree.hasProperty ("id") ? (int) tree["id"] : -1;
}

juce::String API_Adaptor::shortenProductName (const juce::String& productName)
{
    // "BV Piano" becomes "Piano" and "BV BV Piano" becomes "BV Piano"; "bv Piano" stays as it is.
    return productName.startsWith ("BV ") ? productName.substring (3) : productName;
}
