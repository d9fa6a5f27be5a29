/*
 * Walks the given folders on its own thread, has the library manager probe each matching file, and
 * hands the readable ones over in batches. A batch goes out when it is full or when enough time
 * has passed, so results appear during a long scan. The manager is held by reference and must
 * outlive the scanner.
 */
#include "content/AudioScanner.h"

#include "content/LibraryManager.h"

AudioScanner::AudioScanner (LibraryManager& owner, juce::StringArray foldersToScan)
    : juce::Thread ("Audio Scanner"), manager (owner), folders (std::move (foldersToScan))
{
}

AudioScanner::~AudioScanner()
{
    // Signals the exit and waits up to a second; run() checks the flag before each folder and file
    // to end within that time.
    stopThread (ownStopWaitMs);
}

void AudioScanner::run()
{
    std::vector<LibraryManager::AudioFileInfo> batch;
    batch.reserve (batchSize);
    auto batchStart = juce::Time::getMillisecondCounterHiRes();

    // Restarts the clock even when the batch is empty, so a run of unreadable files does not
    // trigger a flush at each one.
    const auto flush = [&]
    {
        if (! batch.empty())
            manager.addProbedFiles (batch);

        batch.clear();
        batchStart = juce::Time::getMillisecondCounterHiRes();
    };

    const auto patterns = manager.getAudioWildcard();

    for (const auto& path : folders)
    {
        if (threadShouldExit())
            break;

        if (! juce::File::isAbsolutePath (path))
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (juce::File (path), true, patterns, juce::File::findFiles))
        {
            if (threadShouldExit())
                break;

            const auto file = entry.getFile();
            // Files whose base name ends in "_p", such as "kick_p.wav", are skipped before the
            // costly probe.
            if (file.getParentDirectory().getFileName() == excludedFolderName
                || file.getFileNameWithoutExtension().endsWith ("_p"))
                continue;

            if (auto info = manager.probeAudioFile (file); info.readable)
                batch.push_back (std::move (info));

            // The time is checked only after a probe: a single file that takes over 20 ms is
            // handed on at once, in a batch of one.
            if (batch.size() >= batchSize || juce::Time::getMillisecondCounterHiRes() - batchStart > batchMaxMs)
                flush();
        }
    }

    // A stopped scan drops its last partial batch; batches already handed over stay in the
    // library.
    if (! threadShouldExit())
        flush();
}
