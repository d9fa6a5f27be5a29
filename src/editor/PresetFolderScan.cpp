/*
 * Lists preset folders on a background thread and hands the outcome to the message thread.
 * request() leaves its job in a single slot under jobLock, replacing one not yet taken, and wakes
 * run(), which calls scan() and posts the result. Each request raises the generation number, and a
 * scan or delivery that carries an older number is dropped.
 */
#include "editor/PresetFolderScan.h"

#include "core/PresetNames.h"

#include <algorithm>

PresetFolderScan::PresetFolderScan() : juce::Thread ("Preset Folders")
{
    self = this;
}

PresetFolderScan::~PresetFolderScan()
{
    // The flag is set before the wake-up, or the thread could wake, see no reason to stop and
    // sleep again. The wait has no time limit, because the thread uses this object's members until
    // it ends.
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
    masterReference.clear();
}

void PresetFolderScan::request (const juce::File& presetFolder, Done done)
{
    {
        const std::lock_guard<std::mutex> guard (jobLock);
        job = { presetFolder, std::move (done), ++generation };
        jobWaiting = true;
    }

    if (! isThreadRunning())
        startThread (juce::Thread::Priority::background);
    notify();
}

void PresetFolderScan::run()
{
    while (! threadShouldExit())
    {
        Job next;
        {
            const std::lock_guard<std::mutex> guard (jobLock);
            if (jobWaiting)
            {
                next = std::move (job);
                jobWaiting = false;
            }
        }

        // A request with a null callback also ends up here and is not scanned.
        if (next.done == nullptr)
        {
            wait (-1);
            continue;
        }

        const auto mine = next.generation;
        auto packs = scan (next.folder, [this, mine] { return threadShouldExit() || generation.load() != mine; });
        if (threadShouldExit() || generation.load() != mine)
            continue;

        juce::MessageManager::callAsync ([target = self, mine, packs = std::move (packs), done = std::move (next.done)]() mutable
        {
            // Tested again here, because a newer request or the destructor may have come while
            // this call was queued.
            if (auto* s = target.get(); s != nullptr && s->generation.load() == mine)
                done (std::move (packs));
        });
    }
}

PresetFolderScan::Packs PresetFolderScan::scan (const juce::File& presetFolder, const std::function<bool()>& shouldStop)
{
    const auto presetsIn = [&shouldStop] (const juce::File& folder)
    {
        juce::StringArray names;
        if (folder == juce::File())
            return names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.fx", juce::File::findFiles))
        {
            if (shouldStop())
                break;
            names.add (entry.getFile().getFileNameWithoutExtension());
        }
        names.sortNatural();
        return names;
    };

    Packs packs;
    if (! presetFolder.isDirectory())
        return packs;

    for (const auto& entry : juce::RangedDirectoryIterator (presetFolder, false, "*", juce::File::findDirectories))
    {
        if (shouldStop())
            return packs;
        packs.push_back ({ entry.getFile().getFileName(), {} });
    }

    std::sort (packs.begin(), packs.end(), [] (const Pack& a, const Pack& b) { return a.name.compareNatural (b.name) < 0; });

    for (auto& pack : packs)
        pack.presets = presetsIn (PresetNames::resolve (presetFolder, pack.name));

    // Added after the sort, since an empty name would otherwise sort to the front.
    packs.push_back ({ {}, presetsIn (presetFolder) });
    return packs;
}
