// API_Adaptor: local places of downloads, queuing, transfers and their end.

#include "content/API_Adaptor.h"

#include "core/InternalPlugin.h"
#include "core/Shared.h"
#include "platform/FileOps.h"
#include "platform/SafeFileNames.h"
#include "platform/TextDecoding.h"
#include "platform/UrlPolicy.h"

namespace
{
    // JUCE keeps parameter names and values in two parallel arrays, so the index of the name finds
    // the value. A missing parameter and an empty one both give an empty string.
    juce::String getParameter (const juce::URL& url, const juce::String& name)
    {
        const auto index = url.getParameterNames().indexOf (name);
        return index < 0 ? juce::String() : url.getParameterValues()[index];
    }

    /** Percent escapes decoded as juce::URL does, but leniently: the bytes they
        stand for need not be UTF-8 (a reply may escape Latin-1 names), and
        are then read as a single-byte code page. */
    juce::String removeEscapeChars (const juce::String& text)
    {
        // Plus signs must become spaces before the escapes are decoded, or an escaped plus would
        // be lost: "a+b%2Bc" becomes "a b+c".
        const auto bytes = UrlPolicy::decodeEscapes (text.replaceCharacter ('+', ' '));
        return TextDecoding::fromBytes (bytes.getData(), bytes.getSize());
    }

    /** A URL's last path segment as the plain file name it stands for. */
    juce::String getDecodedFileName (const juce::URL& url)
    {
        // Decoding can bring in path separators, as "%2F" stands for "/". The result is therefore
        // a name still to be checked, and both callers pass it through SafeFileNames::childInside.
        return removeEscapeChars (API_Adaptor::toLocalPath (url.getFileName()));
    }

    /** For a preview "<name>_p.mp3", the full-quality "<name>.<ext>" already on disk. */
    juce::File preferFullQuality (const juce::File& preview)
    {
        // For "kick_p.mp3" the stem is "kick_p", and dropping two characters leaves "kick". A stem
        // of two characters or fewer would leave no name to look for, so the preview is kept.
        const auto stem = preview.getFileNameWithoutExtension();
        if (stem.length() <= 2)
            return preview;

        const auto baseName = stem.dropLastCharacters (2);
        const auto folder = preview.getParentDirectory();

        // The order of audioFileExtensions is the order of preference: the first existing file
        // wins.
        for (const auto& extension : audioFileExtensions)
        {
            const auto candidate = SafeFileNames::childInside (folder, baseName + extension);
            if (candidate != juce::File() && candidate.existsAsFile())
                return candidate;
        }

        return preview;
    }
}

//==============================================================================
juce::String API_Adaptor::toLocalPath (const juce::String& path)
{
    // Paths from the service may carry doubled backslashes. A path from
    // another system's root is left as it is: on this system "/" is the root.
    return path.replace ("\\\\", "\\");
}

// Maps an address to the file it is saved as, without touching the network. An empty File means
// that no acceptable place exists; downloadFile and downloadPreset then report a refusal.
juce::File API_Adaptor::getLocalFileFor (const juce::URL& url)
{
    // Parameters are left out of the text, so a preset address compares equal whatever preset it
    // names.
    const auto address = url.toString (false);
    const auto base = getBaseAddress();

    if (base.isNotEmpty() && address == base + "presets/download_preset/")
    {
        const auto product = getParameter (url, "product_name");
        const auto presetName = getParameter (url, "preset_name");

        // Sample banks keep the given name as it is, while other presets get ".fx" added.
        if (product == "SFZ")
            return SafeFileNames::childInside (sampleBanksFolder, presetName);

        // Preset "Lead" of product "Synth" goes to "Synth/Lead.fx" below presetsFolder; without a
        // product it goes directly into presetsFolder.
        const auto folder = product.isEmpty() ? presetsFolder : SafeFileNames::childInside (presetsFolder, product);
        // Stop here when the product name was refused, as otherwise the preset name would be
        // resolved against an empty folder.
        if (folder == juce::File())
            return {};

        return SafeFileNames::childInside (folder, presetName + ".fx");
    }

    const auto folder = address.contains ("audio-market") ? downloadsFolder.getChildFile ("API") : downloadsFolder;
    const auto file = SafeFileNames::childInside (folder, getDecodedFileName (url));

    if (file != juce::File() && file.getFileName().endsWith ("_p.mp3"))
        return preferFullQuality (file);

    return file;
}

// Looks only for the decoded name directly in downloadsFolder. The "API" subfolder and the preset
// folders are not searched, and no preview is swapped for its full-quality file.
bool API_Adaptor::isCachedLocally (const juce::URL& url) const
{
    if (! juce::URL::isProbablyAWebsiteURL (url.toString (true)))
        return false;

    const auto file = SafeFileNames::childInside (downloadsFolder, getDecodedFileName (url));
    return file != juce::File() && file.existsAsFile();
}

//==============================================================================
void API_Adaptor::queueDownload (const juce::URL& url, const juce::String& targetPath)
{
    if (! juce::File::isAbsolutePath (targetPath))
    {
        reportRefusedDownload (url);
        return;
    }

    const juce::File target (targetPath);
    // A file already there counts as done: nothing is queued and no outcome is stored. This comes
    // before the address check, so an existing file is not reported as refused.
    if (target.existsAsFile())
        return;

    // A refusal is stored as the download's outcome, so that whoever asked can tell the user.
    if (! FileOps::isInsideFolder (target, userSupportFolder) || ! UrlPolicy::isAllowedServiceAddress (url))
    {
        reportRefusedDownload (url);
        return;
    }

    // A folder that cannot be made fails the transfer, which says why.
    target.getParentDirectory().createDirectory();
    enqueue (url, downloadKind, target.getFullPathName());
}

void API_Adaptor::downloadFile (const juce::URL& url)
{
    // An empty address is silently ignored, which fetchAudioClip relies on for links that cannot
    // be held.
    if (url.isEmpty())
        return;

    const auto target = getLocalFileFor (url);
    if (target != juce::File())
        queueDownload (url, target.getFullPathName());
    else
        reportRefusedDownload (url);
}

void API_Adaptor::downloadPreset (const juce::String& presetName, const juce::String& productName)
{
    // Shortened before the address is built, because getLocalFileFor reads the product back from
    // it to choose the folder and to recognise "SFZ".
    const auto product = shortenProductName (productName);

    const auto url = endpoint ("presets/download_preset/")
                         .withParameter ("preset_name", presetName)
                         .withParameter ("product_name", product);

    const auto target = getLocalFileFor (url);
    if (target != juce::File())
        queueDownload (url, target.getFullPathName());
    else
        reportRefusedDownload (url);
}

void API_Adaptor::downloadPresetFor (const juce::String& presetName, InternalPlugin* plugin)
{
    if (plugin != nullptr)
        downloadPreset (presetName, plugin->getName());
}

//==============================================================================
bool API_Adaptor::isDownloading (const juce::String& path) const
{
    // An empty path asks whether anything at all is being downloaded.
    const auto matches = [&path] (const juce::String& target) { return path.isEmpty() || target == path; };

    {
        // A download is looked for in the queue, then as the one being started, then among the
        // tasks. The first two are read under one lock, and that lock is released before
        // downloadLock is taken, so the two are not nested here.
        const juce::ScopedLock sl (requests.getLock());
        for (const auto& waiting : requests)
            if (waiting.kind == downloadKind && matches (waiting.target))
                return true;

        if (downloadBeingStarted.isNotEmpty() && matches (downloadBeingStarted))
            return true;
    }

    const juce::ScopedLock sl (downloadLock);
    for (auto* task : downloadTasks)
        if (! task->isComplete() && matches (task->getTarget().getFullPathName()))
            return true;

    return false;
}

void API_Adaptor::startDownloadTask (const juce::URL& url, const juce::String& targetPath)
{
    if (! juce::File::isAbsolutePath (targetPath))
        return;

    // One transfer per file: a second one would race the first for the target.
    {
        const juce::ScopedLock sl (downloadLock);
        for (auto* task : downloadTasks)
            if (! task->isComplete() && task->getTarget().getFullPathName() == targetPath)
                return;
    }

    const juce::File target (targetPath);
    auto task = std::make_unique<FileDownloadTask> (url, target, this, getDownloadLimits (target));
    std::unique_ptr<FileDownloadTask> replaced;
    // Kept because release() below empties the unique_ptr, and the task must still be started
    // afterwards.
    auto* started = task.get();

    {
        const juce::ScopedLock sl (downloadLock);

        int slot = -1;
        // Takes the first finished task's place. With a full array whose fourth task is complete,
        // slot is 3 and the size stays the same; only without such a slot does the array grow, up
        // to maxDownloadTasks.
        for (int i = 0; i < downloadTasks.size() && slot < 0; ++i)
            if (downloadTasks.getUnchecked (i)->isComplete())
                slot = i;

        if (slot >= 0)
        {
            replaced.reset (downloadTasks.removeAndReturn (slot));
            downloadTasks.insert (slot, task.release());
        }
        else if (downloadTasks.size() < maxDownloadTasks)
        {
            downloadTasks.add (task.release());
        }
    }

    // Joined outside the lock: a finishing task may still be calling back.
    replaced.reset();

    // Still owning the task means that neither branch stored it. It is destroyed unstarted on
    // return, and a fresh one is made when the request comes round again.
    if (task != nullptr)
    {
        // Ten transfers run: the download waits in the queue for a free slot,
        // and nothing has been written to its target.
        requests.add ({ url, downloadKind, targetPath });
        return;
    }

    // Started only once it is in downloadTasks, so that isDownloading and the duplicate check
    // above can find it while it runs.
    started->start();
}

void API_Adaptor::finished (juce::URL::DownloadTask* task, bool success)
{
    const auto target = task->getTargetLocation();
    juce::String reason;

    if (! success)
        if (auto* ours = dynamic_cast<FileDownloadTask*> (task))
            reason = ours->getFailureReason();

    // An empty failure text means success to storeDownloadOutcome, so a failure without a reason
    // must be given the word "failed". The stored URL is that of the local file, not the address
    // it came from.
    storeDownloadOutcome (juce::URL (target), target.getFullPathName(), success ? juce::String() : reason.isEmpty() ? "failed" : reason);
    // One value serves all transfers, so the end of any of them resets it even while others run.
    downloadProgress = 0;
    sendChangeMessage();
}

// Success and failure share one form of result: only a failed or refused download has the
// downloadErrorKey property in its tree. Callers send the change message themselves afterwards.
void API_Adaptor::storeDownloadOutcome (const juce::URL& url, const juce::String& text, const juce::String& failure)
{
    Result result { text, juce::ValueTree ("response"), 0, url };

    if (failure.isNotEmpty())
        result.tree.setProperty (downloadErrorKey, failure, nullptr);

    result.timeMs = juce::Time::getMillisecondCounter();
    const juce::ScopedLock sl (results.getLock());
    addResult (result);
}

void API_Adaptor::reportRefusedDownload (const juce::URL& url)
{
    // Offline, nothing is asked for, and so nothing fails.
    if (getBaseAddress().isEmpty())
        return;

    // The address is tested again to pick the reason. If it is allowed, the target must have been
    // the cause, which includes a path outside userSupportFolder.
    storeDownloadOutcome (url, {}, UrlPolicy::isAllowedServiceAddress (url) ? "unsafe file name" : "refused address");
    sendChangeMessage();
}

// Gives the largest size in bytes and the longest time in milliseconds for a transfer, judged by
// the target's name and folder. The tests run in order: a ".wav" inside sampleBanksFolder gets 512
// MiB, not the 2048 MiB of the later branch.
FileDownloadTask::Limits API_Adaptor::getDownloadLimits (const juce::File& target)
{
    // Must be 64-bit: 2048 MiB is 2147483648 bytes, one more than a 32-bit int can hold.
    constexpr juce::int64 mebibyte = 1024 * 1024;
    constexpr int minute = 60 * 1000;

    const auto extension = target.getFileExtension().toLowerCase();
    const auto isOneOf = [&extension] (std::initializer_list<const char*> list)
    {
        for (auto* e : list)
            if (extension == e)
                return true;
        return false;
    };

    if (extension == ".fx")
        return { 4 * mebibyte, 2 * minute };

    if (isOneOf ({ ".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp" }))
        return { 16 * mebibyte, 2 * minute };

    if (isOneOf ({ ".wav", ".aif", ".aiff", ".flac", ".mp3", ".ogg" }))
        return { 512 * mebibyte, 30 * minute };

    // The folder test covers sample banks whose extension is not listed, or which have none.
    if (target.isAChildOf (sampleBanksFolder)
        || isOneOf ({ ".zip", ".gz", ".xz", ".tar", ".deb", ".sh", ".run", ".appimage", ".exe", ".msi", ".dmg", ".pkg" }))
        return { 2048 * mebibyte, 60 * minute };

    // Unknown kinds of file get no more room than maxReplyBytes.
    return { (juce::int64) maxReplyBytes, 2 * minute };
}

void API_Adaptor::progress (juce::URL::DownloadTask*, juce::int64 downloaded, juce::int64 total)
{
    // Multiplying first keeps the fraction: 3 of 4 bytes gives 300 / 4 = 75, where dividing first
    // would give 0. A total of zero or less, as for an unknown length, shows 100 and avoids the
    // division; a count beyond the total is held at 100.
    downloadProgress = total <= 0 ? 100 : (int) juce::jlimit ((juce::int64) 0, (juce::int64) 100, downloaded * 100 / total);
}
