#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

/** The preset files of each pack folder below a plug-in's preset folder,
    listed on a thread of its own ("Preset Folders"), so that the message
    thread never lists folders to show the presets by pack. */
class PresetFolderScan : private juce::Thread
{
public:
    /** One pack folder and the names of the ".fx" files directly in it,
        sorted naturally; the empty name stands for the files that lie in the
        preset folder itself. */
    struct Pack
    {
        juce::String name;
        juce::StringArray presets;
    };

    /** The pack folders in natural order, then the empty name. */
    using Packs = std::vector<Pack>;
    using Done = std::function<void (Packs)>;

    PresetFolderScan();

    /** Stops the thread at the next file it looks at. */
    ~PresetFolderScan() override;

    /** Lists the folder on the thread; done runs on the message thread with
        the outcome, unless another request has come in meanwhile (only the
        latest one's outcome is delivered) or the scan has gone. */
    void request (const juce::File& presetFolder, Done done);

    /** The listing itself (any thread); stops early, with what it has, when
        shouldStop says so. */
    static Packs scan (const juce::File& presetFolder, const std::function<bool()>& shouldStop);

private:
    struct Job
    {
        juce::File folder;
        Done done;
        int generation = 0;
    };

    std::mutex jobLock;
    Job job;
    bool jobWaiting = false;
    std::atomic<int> generation { 0 };

    // Made in the constructor, so that the thread only ever copies it.
    juce::WeakReference<PresetFolderScan> self;

    void run() override;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetFolderScan)
    JUCE_DECLARE_NON_COPYABLE (PresetFolderScan)
};
