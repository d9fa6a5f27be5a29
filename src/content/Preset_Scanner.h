#pragma once

#include "content/API_Adaptor.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <optional>

class InternalPlugin;

/** One developer job over a processor's presets, on a thread of its own
    ("BV Content RESCANNER"): refresh the current preset's store records (0),
    refresh, re-save and upload every preset of an older version (1),
    download every preset of every store pack (2), export the current preset
    (3) or all packs (4) as installer archives on the desktop.

    Every step that reads or changes the processor's trees or files is posted
    to the message thread, and the job waits for it with a time-out; the job
    never holds the message-manager lock and never makes the message thread
    wait for the network or for the load-save lock. Its web requests are
    queued and waited for here, so a stop request ends every wait.

    The processor owns its scanners: it creates them (startPresetScanner),
    and stops and deletes them before it goes. */
class Preset_Scanner : public juce::Thread
{
public:
    /** Message thread. Empties the log file on the desktop. */
    explicit Preset_Scanner (InternalPlugin& processor);
    ~Preset_Scanner() override;

    void run() override;

    enum Job { refreshCurrentJob = 0, refreshAllJob, downloadPacksJob, exportCurrentJob, exportAllJob };
    int job = -1;

    // The steps of the jobs, on the scanner thread.
    void loadPresetAndWait (const juce::String& name);
    void refreshCurrentRecords();
    void saveAndUploadCurrent (bool upload);
    void refreshAllPresets();
    void downloadAllPackPresets();
    void exportPreset (const juce::String& name);
    void exportAllPacks();
    void zipPackFolder();

    /** Waits of the jobs; tests shorten them. */
    struct Timing
    {
        int pollMs = 100;
        int beginPolls = 31;         ///< polls for a load to begin
        int quietPolls = 25;         ///< quiet polls that end the settling
        int stepTimeoutMs = 20000;   ///< for a step posted to the message thread
        int replyTimeoutMs = 15000;  ///< for a queued web request
    };
    Timing timing;

    juce::File logFile;       ///< desktop / "broken clip list.txt"
    juce::File exportFolder;  ///< desktop / "pack_installers"

    /** export folder / the processor's name with blanks as "_". */
    juce::File getProductExportFolder() const;

private:
    InternalPlugin& owner;
    juce::WeakReference<InternalPlugin> processor;
    API_Adaptor webClient;
    juce::String lastLoaded;

    /** Runs step on the message thread with the processor, while it exists,
        and waits for it; nothing when the thread is asked to stop, the
        processor is gone or the step does not run in time. */
    template <typename Result>
    std::optional<Result> onMessageThread (std::function<Result (InternalPlugin&)> step);
    bool onMessageThread (std::function<void (InternalPlugin&)> step);

    /** Polls until condition holds; false when the thread is asked to stop
        or maxPolls pass first (maxPolls < 0: no limit). */
    bool pollUntil (const std::function<bool()>& condition, int maxPolls);

    bool processorIsBusy() const;

    /** Waits until the processor's web client has sent everything it queued,
        then until the message thread has applied the replies. */
    void waitForProcessorReplies();

    /** Queues a request on the scanner's own client and waits for its reply;
        an empty result when none came. */
    API_Adaptor::Result requestAndWait (const juce::URL& url);

    void show (const juce::String& text) const;

    /** Copies a file a chunk at a time; a stop request ends it and leaves no target. */
    bool copyUnlessStopped (const juce::File& from, const juce::File& to);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Preset_Scanner)
};
