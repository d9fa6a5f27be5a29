#pragma once

#include "content/WebRequest.h"

#include <juce_core/juce_core.h>

#include <atomic>

/** One download into a file, on its own thread, that never leaves a wrong
    file behind.

    The body goes into a hidden temporary file beside the target and is
    renamed over the target only when the server answered with a 2xx status,
    the transfer ended without error and every announced byte arrived. A 404
    page is therefore never saved as content, and a failed or cancelled
    download leaves no file, so that it can be asked for again.

    Every download has limits for its kind of file: a size cap (an announced
    length above it is refused before anything is written, a body growing
    past it is cut off) and a deadline for the whole transfer; a connection
    that stays silent for stallTimeoutMs ends sooner. Redirects are checked
    like the first address (WebRequest).

    The task counts as complete (isComplete) only once the target is in place
    or the failure is settled; then the listener's finished() is called with
    the outcome, and getFailureReason() names a failure. start() begins the
    transfer; deleting the task cancels a transfer in flight and waits for
    its thread. */
class FileDownloadTask : public juce::URL::DownloadTask,
                         private juce::Thread
{
public:
    struct Limits
    {
        juce::int64 maxBytes;
        int deadlineMs;
    };

    FileDownloadTask (const juce::URL& source, const juce::File& target,
                      juce::URL::DownloadTaskListener* listener, Limits limits);
    ~FileDownloadTask() override;

    void start() { startThread(); }

    /** True once the outcome is settled (the file renamed into place or dropped). */
    bool isComplete() const noexcept { return complete.load(); }
    bool succeeded() const noexcept  { return success.load(); }

    /** Why a complete task failed ("too large", "timed out", "status 404", ...);
        empty for a success. */
    juce::String getFailureReason() const;

    const juce::File& getTarget() const noexcept { return target; }
    const juce::File& getTemporaryFile() const noexcept { return temporary; }

    static constexpr int stallTimeoutMs = 15000;

private:
    void run() override;
    bool transfer (WebRequest& request);

    const juce::URL source;
    const juce::File target, temporary;
    juce::URL::DownloadTaskListener* const listener;
    const Limits limits;

    WebRequestSlot activeRequest;
    juce::String failureReason; // written by the task's thread before `complete`
    std::atomic<bool> complete { false }, success { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileDownloadTask)
};
