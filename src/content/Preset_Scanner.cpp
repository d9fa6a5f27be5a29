/*
 * Works through one long job on a background thread: refreshing preset records, downloading the
 * presets of packs, or exporting presets with their audio clips into folders that are then zipped.
 * run() picks the job, and the job chains small steps: those that change the processor's state are
 * posted to the message thread and waited for, while file copies, archives and the waiting itself
 * stay on this thread. Loads, saves and server replies are followed by polling, so a step must
 * have settled before the next relies on it. A stop request cuts the waits short, and the later
 * steps then find nothing to do.
 */
#include "content/Preset_Scanner.h"

#include "core/InternalPlugin.h"
#include "core/Shared.h"
#include "editor/MessageWindow.h"
#include "platform/FileOps.h"
#include "platform/UrlPolicy.h"

namespace
{
    // Every step of a job ends at its next chunk or poll when asked to stop,
    // so the processor that goes never waits long for it.
    constexpr int stopWaitMs = 1000;
    // The stop request is looked at before each chunk, so a copy told to stop reads no further
    // chunk after the one in hand.
    constexpr int copyChunkBytes = 64 * 1024;
    constexpr int zipCompression = 9;
    // refreshAllPresets() leaves entries of this version or later alone. An entry without the
    // version property counts as 0.0 and is refreshed.
    constexpr double currentVersion = 8.0;

    const juce::Identifier nameId ("name"), presetNameId ("preset_name"), packId ("pack"), idId ("id"),
                           versionId ("product_version");

    // Falls back to the second property when the first is missing or empty. The result can still
    // be empty, which refreshAllPresets() checks before it loads anything.
    juce::String entryName (const juce::ValueTree& entry)
    {
        const auto name = entry[nameId].toString();
        return name.isNotEmpty() ? name : entry[presetNameId].toString();
    }

    // One decimal and no percent sign: 1 of 8 gives "12.5". Multiplying by 100.0 first keeps the
    // division out of whole numbers, and an empty whole gives "0.0" instead of dividing by zero.
    juce::String percent (int part, int whole)
    {
        return juce::String (whole > 0 ? part * 100.0 / whole : 0.0, 1);
    }

    /** A file read a chunk at a time for a copy or an archive: reading fails
        once stopRequested says so. Opened on its first read, so that an
        archive of many files holds one of them open at a time. */
    class StoppableFileInput : public juce::InputStream
    {
    public:
        StoppableFileInput (const juce::File& f, std::function<bool()> stop)
            : file (f), stopRequested (std::move (stop)) {}

        // Asks the file, not the stream, so that wanting the length does not open it.
        juce::int64 getTotalLength() override { return file.getSize(); }
        juce::int64 getPosition() override { return input != nullptr ? input->getPosition() : 0; }
        bool setPosition (juce::int64 position) override { return open() && input->setPosition (position); }

        // Not exhausted while it cannot be read: the next read reports the failure.
        bool isExhausted() override { return open() && input->isExhausted(); }

        int read (void* destination, int maxBytes) override
        {
            // Stop is tested before open(), so once a stop is requested no further file of an
            // archive is opened by a read. Callers see the same -1 for a stop and for a file that
            // cannot be opened.
            if (stopRequested() || ! open())
                return -1;
            return input->read (destination, maxBytes);
        }

    private:
        juce::File file;
        std::function<bool()> stopRequested;
        std::unique_ptr<juce::FileInputStream> input;

        bool open()
        {
            // A failed creation leaves the pointer null, so the next call tries again; an opened
            // stream is kept until this object goes.
            if (input == nullptr)
                input = file.createInputStream();
            return input != nullptr && input->openedOk();
        }
    };
}

//==============================================================================
Preset_Scanner::Preset_Scanner (InternalPlugin& p)
    : juce::Thread ("BV Content RESCANNER"), owner (p), processor (&p)
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    logFile = desktop.getChildFile ("broken clip list.txt");
    exportFolder = desktop.getChildFile ("pack_installers");

    // Constructing a scanner empties the log on disk: entries of an earlier scanner are gone from
    // here on.
    logFile.deleteFile();
    logFile.create();
}

Preset_Scanner::~Preset_Scanner()
{
    // run() uses the members and the owner, so the thread has to end before either of them is
    // destroyed.
    stopThread (stopWaitMs);
}

juce::File Preset_Scanner::getProductExportFolder() const
{
    // Only spaces are replaced: "My Synth" becomes "My_Synth".
    return exportFolder.getChildFile (owner.getName().replaceCharacter (' ', '_'));
}

void Preset_Scanner::run()
{
    // Read once per run, so the job has to be set before the thread is started.
    switch (job)
    {
        case refreshCurrentJob: refreshCurrentRecords(); break;

        case refreshAllJob:     refreshAllPresets(); break;
        case downloadPacksJob:  downloadAllPackPresets(); break;

        case exportCurrentJob:
            // Tests whether the message thread answered, not whether the name has text.
            if (const auto name = onMessageThread<juce::String> ([] (InternalPlugin& p) { return p.getCurrentPresetName(); }))
                exportPreset (*name);
            break;

        case exportAllJob:      exportAllPacks(); break;
        default:                break;
    }
}

//==============================================================================
template <typename Result>
std::optional<Result> Preset_Scanner::onMessageThread (std::function<Result (InternalPlugin&)> step)
{
    // Carries a step's result back. The value stays empty when the processor has gone by the time
    // the step runs, yet the event is signalled all the same, so the waiting side need not run
    // into its timeout.
    struct Pending
    {
        juce::WaitableEvent done;
        std::optional<Result> value;
    };

    // Shared with the posted call, which may run after this gave up waiting.
    auto pending = std::make_shared<Pending>();

    if (threadShouldExit())
        return {};

    // The call holds the weak reference and the step but not this scanner, so it can still run
    // after the scanner is gone. For the same reason steps must capture by value: a step given up
    // on may run later, when the caller's locals no longer exist.
    juce::MessageManager::callAsync ([pending, target = processor, step = std::move (step)]
    {
        if (auto* p = target.get())
            pending->value = step (*p);
        pending->done.signal();
    });

    // Must not be reached on the message thread, which would then wait for a step only it can run.
    // The limit is tested after a failed wait: with 50 ms polls and a limit of 1000 ms it gives up
    // after the 21st wait, at about 1050 ms.
    for (int waited = 0; ! pending->done.wait (timing.pollMs); waited += timing.pollMs)
        if (threadShouldExit() || waited >= timing.stepTimeoutMs)
            return {};

    return std::move (pending->value);
}

bool Preset_Scanner::onMessageThread (std::function<void (InternalPlugin&)> step)
{
    // The wrapped step returns a value only so that an empty optional can tell "did not run in
    // time" from "done". After false the step may still run later.
    return onMessageThread<bool> ([step = std::move (step)] (InternalPlugin& p)
    {
        step (p);
        return true;
    }).has_value();
}

bool Preset_Scanner::pollUntil (const std::function<bool()>& condition, int maxPolls)
{
    // A negative maxPolls means no limit but a stop request. With maxPolls at 3 the condition is
    // tested three times with a wait after each, then a fourth time at the end, so a change during
    // the last wait still counts.
    for (int i = 0; maxPolls < 0 || i < maxPolls; ++i)
    {
        if (threadShouldExit())
            return false;
        if (condition())
            return true;
        wait (timing.pollMs);
    }

    return condition();
}

bool Preset_Scanner::processorIsBusy() const
{
    return owner.isLoading() || owner.isSaving();
}

void Preset_Scanner::waitForProcessorReplies()
{
    auto& client = owner.webClient;
    const auto idle = [&client]
    {
        const juce::ScopedLock sl (client.requests.getLock());
        // Both are needed: the queue can be empty while the client's thread is still at work on
        // what it took from it.
        return client.requests.isEmpty() && ! client.isThreadRunning();
    };

    // Turns the timeout into a number of polls, 10000 ms at 50 ms being 200; jmax keeps a poll
    // time of 0 from dividing by zero. After a timeout the job simply goes on.
    pollUntil (idle, timing.replyTimeoutMs / juce::jmax (1, timing.pollMs));

    // The replies' change message was posted before this: once this step
    // has run, the message thread has applied them.
    onMessageThread ([] (InternalPlugin&) {});
}

API_Adaptor::Result Preset_Scanner::requestAndWait (const juce::URL& url)
{
    webClient.request (url, false);

    API_Adaptor::Result reply;
    pollUntil ([&]
    {
        reply = webClient.getResult (url);
        // A time of 0 means no answer yet. After a timeout or a stop the reply is handed back in
        // that state, so callers must cope with a tree that lacks what they look for.
        return reply.timeMs != 0;
    }, timing.replyTimeoutMs / juce::jmax (1, timing.pollMs));

    webClient.removeHandledResult (reply);
    return reply;
}

void Preset_Scanner::show (const juce::String& text) const
{
    // Posted: the toast never makes this thread wait for the message thread.
    juce::MessageManager::callAsync ([text] { showMessageWindow (text); });
}

//==============================================================================
void Preset_Scanner::loadPresetAndWait (const juce::String& name)
{
    // Loaded on the message thread; a preset whose file is missing starts its download.
    const auto begun = onMessageThread<bool> ([name] (InternalPlugin& p)
    {
        p.loadPresetByName (name);
        // True when the preset is already current or its download is under way right after the
        // call; otherwise the load has yet to show itself.
        return p.getCurrentPresetName() == name || p.webClient.isDownloading();
    });

    if (! begun.has_value())
        return;

    lastLoaded = name;

    const auto busy = [this] { return processorIsBusy() || owner.webClient.isDownloading(); };

    // Gives a load that has not shown itself beginPolls to do so. If the processor never gets busy
    // there is nothing to wait for.
    if (! *begun && ! pollUntil (busy, timing.beginPolls))
        return;

    pollUntil ([this] { return ! processorIsBusy(); }, -1);

    // Settled once nothing has loaded, saved or downloaded for a while.
    for (int quiet = 0; quiet < timing.quietPolls;)
    {
        if (threadShouldExit())
            return;

        // Activity starts the count over at 1: with quietPolls at 5, four idle polls in a row must
        // follow a busy one. Downloads count as activity here, unlike in the wait above.
        quiet = busy() ? 1 : quiet + 1;
        wait (timing.pollMs);
    }
}

void Preset_Scanner::refreshCurrentRecords()
{
    // The asset is asked for once the preset's record has been merged: the
    // record may bring another asset.
    onMessageThread ([] (InternalPlugin& p) { p.requestCurrentPresetInfo (false); });
    waitForProcessorReplies();

    onMessageThread ([] (InternalPlugin& p) { p.requestAssetInfo (false); });
    waitForProcessorReplies();
}

bool Preset_Scanner::copyUnlessStopped (const juce::File& from, const juce::File& to)
{
    // Written beside the target and renamed over it: a stopped copy leaves nothing.
    StoppableFileInput input (from, [this] { return threadShouldExit(); });
    return FileOps::replaceFileContents (to, [&input] (juce::OutputStream& out)
    {
        juce::HeapBlock<char> buffer (copyChunkBytes);
        // An empty source is exhausted at once and gives an empty copy. One that cannot be opened
        // is not exhausted, so it reaches the read and fails instead of passing for an empty file.
        while (! input.isExhausted())
        {
            const auto bytes = input.read (buffer, copyChunkBytes);
            if (bytes < 0 || ! out.write (buffer, (size_t) bytes))
                return false;
        }
        return true;
    });
}

void Preset_Scanner::saveAndUploadCurrent (bool upload)
{
    // The record is built on the message thread; the file is written here,
    // where waiting for a running load or save holds up nothing else.
    const auto record = onMessageThread<juce::ValueTree> ([] (InternalPlugin& p) { return p.buildPresetRecord(); });
    // Without a valid record nothing is written or uploaded.
    if (! record.has_value() || ! record->isValid())
        return;

    // The dirty mark is cleared only after the write succeeded, so a failed save still shows as
    // unsaved.
    if (owner.writePresetRecord (*record))
        onMessageThread ([] (InternalPlugin& p) { p.setDirty (false); });

    pollUntil ([this] { return ! processorIsBusy(); }, -1);

    if (upload)
    {
        onMessageThread ([] (InternalPlugin& p)
        {
            if (const auto file = p.getPresetFile (p.getCurrentPresetName()); file.existsAsFile())
                p.webClient.uploadPreset (p.getMeta(), file.getFullPathName());
        });
    }
}

void Preset_Scanner::refreshAllPresets()
{
    using Entries = juce::Array<std::pair<juce::String, double>>;
    // A snapshot of names and versions: the loop below loads and saves presets for a long time and
    // must not walk the live list from this thread meanwhile.
    const auto entries = onMessageThread<Entries> ([] (InternalPlugin& p)
    {
        Entries list;
        for (const auto& entry : p.presets)
            list.add ({ entryName (entry), (double) entry.getProperty (versionId, 0.0) });
        return list;
    });

    if (! entries.has_value())
        return;

    for (int i = 0; i < entries->size() && ! threadShouldExit(); ++i)
    {
        const auto& [name, version] = entries->getReference (i);
        if (version >= currentVersion)
            continue;

        show ("REFRESH - " + name + " " + percent (i + 1, entries->size()));
        logFile.appendText (":preset: " + name + "\r\n", false, false, nullptr);

        // Entries of the same name in a row are loaded and uploaded once.
        if (name.isEmpty() || name == lastLoaded)
            continue;

        loadPresetAndWait (name);
        // Refreshed before saving, so that the record written and uploaded holds what the server
        // sent.
        refreshCurrentRecords();
        saveAndUploadCurrent (true);
    }
}

void Preset_Scanner::downloadAllPackPresets()
{
    const auto reply = requestAndWait (API_Adaptor::endpoint ("presets/list_packs/").withParameter ("product", owner.getName()));

    // When the reply has no such child the tree is invalid and the loop runs zero times.
    for (const auto& pack : reply.tree.getChildWithName ("packs"))
    {
        if (pack[nameId].toString() == "User")
            continue;

        const auto names = pack.getChildWithName ("presets");
        // The names are the values of the child's properties, not children of their own. After a
        // stop request the remaining packs are passed over without a load.
        for (int i = 0; i < names.getNumProperties() && ! threadShouldExit(); ++i)
            loadPresetAndWait (names[names.getPropertyName (i)].toString());
    }
}

void Preset_Scanner::exportPreset (const juce::String& name)
{
    // Copies made on the message thread, so this thread can read them while the live trees change.
    struct Source { juce::ValueTree entry, asset; juce::File file; };
    const auto source = onMessageThread<Source> ([name] (InternalPlugin& p)
    {
        return Source { p.getPresetEntry (name).createCopy(), p.getPresetAsset (name).createCopy(), p.getPresetFile (name) };
    });

    // The file must lie below the support folder because its export path is taken relative to that
    // folder; from elsewhere the path would climb out of the pack's folder with "..".
    if (! source.has_value() || ! source->file.existsAsFile() || ! FileOps::isInsideFolder (source->file, userSupportFolder))
        return;

    // Only presets in a pack folder: not the user's, not loose downloads.
    const auto folder = source->file.getParentDirectory().getFileName();
    if (folder.isEmpty() || folder == "User" || folder == owner.getName())
        return;

    const auto packDir = getProductExportFolder().getChildFile (folder);
    // Keeps the whole path below the support folder: "Synth/PackA/x.fx" goes to
    // "PackA/Synth/PackA/x.fx" in the product's export folder.
    const auto target = packDir.getChildFile (source->file.getRelativePathFrom (userSupportFolder));
    if (target.existsAsFile())
        return;

    // The preset's recorded pack must match its folder.
    auto pack = source->entry.getProperty (packId, "User").toString();
    // An entry without a pack reads as "User", which cannot equal the folder here, so it takes the
    // slower path: load the preset and ask its own record.
    if (pack != folder)
    {
        loadPresetAndWait (name);
        pack = onMessageThread<juce::String> ([] (InternalPlugin& p) { return p.getMeta().getProperty (packId, "User").toString(); })
                   .value_or (juce::String());

        if (pack != folder)
        {
            // Set before the save, so that the file copied below already names the right pack.
            // This correction stays local: it is saved but not uploaded.
            onMessageThread ([folder] (InternalPlugin& p) { p.getMeta().setProperty (packId, folder, nullptr); });
            saveAndUploadCurrent (false);
        }
    }

    if (threadShouldExit() || ! target.getParentDirectory().createDirectory() || ! copyUnlessStopped (source->file, target))
        return;

    // Its audio clip, when it has one: fetched when missing, copied once there.
    const auto clipId = source->asset.hasProperty (idId) ? (int) source->asset[idId] : -1;
    auto clip = API_Adaptor::getLocalFileFor (UrlPolicy::toUrl (source->asset["download_link"].toString()));

    // Fetching needs the clip's id to ask for a link; without one, a clip that is not on disk is
    // left out and the preset is exported alone.
    if ((clip == juce::File() || ! clip.existsAsFile()) && clipId >= 0)
    {
        auto url = API_Adaptor::endpoint ("audioclip/get_audio_info/").withParameter ("id", juce::String (clipId));
        if (API_Adaptor::hasUserEmail())
            url = url.withParameter ("email", API_Adaptor::getUserEmailText());

        const auto info = requestAndWait (url);
        const auto link = info.tree.hasProperty ("download_link") ? info.tree["download_link"].toString() : info.tree["preview_link"].toString();

        if (link.isNotEmpty())
        {
            const auto linkUrl = UrlPolicy::toUrl (link);
            owner.webClient.downloadFile (linkUrl);
            clip = API_Adaptor::getLocalFileFor (linkUrl);
        }
    }

    // Also ends here when the fetch brought no file. The folder check serves the relative path
    // below, as it does for the preset.
    if (clip == juce::File() || ! clip.existsAsFile() || ! FileOps::isInsideFolder (clip, userSupportFolder))
        return;

    const auto clipTarget = packDir.getChildFile (clip.getRelativePathFrom (userSupportFolder));
    // Presets of a pack that share a clip have it copied once.
    if (! clipTarget.existsAsFile() && clipTarget.getParentDirectory().createDirectory())
        copyUnlessStopped (clip, clipTarget);
}

void Preset_Scanner::exportAllPacks()
{
    const auto packs = onMessageThread<juce::ValueTree> ([] (InternalPlugin& p) { return p.scanPresetFolders().createCopy(); });
    if (! packs.has_value())
        return;

    for (const auto& child : *packs)
    {
        if (threadShouldExit())
            return;

        const auto pack = child[nameId].toString();
        if (pack == "User")
            continue;

        const auto names = owner.getPresetNames (pack);
        for (int x = 0; x < names.size() && ! threadShouldExit(); ++x)
        {
            // Shows the share finished before this preset: the first of four reads 0.0%, the last
            // 75.0%.
            show ("EXPORT - " + pack + " : " + names[x] + " " + percent (x, names.size()) + "%");
            exportPreset (names[x]);
        }
    }

    // A stopped export is not zipped, so archives of an earlier run are not replaced by
    // half-filled ones.
    if (! threadShouldExit())
        zipPackFolder();
}

void Preset_Scanner::zipPackFolder()
{
    const auto productDir = getProductExportFolder();
    if (! productDir.createDirectory())
        return;

    const auto stopRequested = [this] { return threadShouldExit(); };

    // One archive for each direct subfolder. The archives lie beside these folders, so a later run
    // does not pack them.
    for (const auto& packDir : productDir.findChildFiles (juce::File::findDirectories, false, "*"))
    {
        if (threadShouldExit())
            return;

        // Each file is read as it is packed, and a stop request fails the read.
        juce::ZipFile::Builder builder;
        // Searches subfolders too and names entries relative to the pack's folder, with the
        // forward slashes zip archives use. The builder takes ownership of the streams.
        for (const auto& f : packDir.findChildFiles (juce::File::findFiles, true, "*"))
            builder.addEntry (new StoppableFileInput (f, stopRequested), zipCompression,
                              f.getRelativePathFrom (packDir).replaceCharacter ('\\', '/'), f.getLastModificationTime());

        // Written beside the archive and renamed over it: an old archive is
        // replaced only by a complete one.
        const auto archive = productDir.getChildFile (packDir.getFileName() + ".zip");
        FileOps::replaceFileContents (archive, [&builder, &stopRequested] (juce::OutputStream& out)
        {
            // A stop that comes after the last read would leave the writing successful, so it is
            // tested again before the old archive is replaced.
            return builder.writeToStream (out, nullptr) && ! stopRequested();
        });
    }
}
