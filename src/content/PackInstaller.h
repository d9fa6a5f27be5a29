#pragma once

#include "core/ZipUnpacker.h"

#include <deque>
#include <functional>
#include <mutex>

/** Installs downloaded pack archives one after the other on its own thread
    "Pack Install", so that the message thread never unpacks one, however
    large it is. Each archive is deleted once it has been tried, and the
    outcome is handed to the message thread. */
class PackInstaller : private juce::Thread
{
public:
    /** Called on the message thread with whether the archive was installed. */
    using Done = std::function<void (bool installed)>;

    explicit PackInstaller (ZipUnpacker unpacker);

    /** Stops the thread: an install under way is given up and leaves the
        target as it was; archives still waiting are left on disk. */
    ~PackInstaller() override;

    /** Queues an archive (any thread); done runs on the message thread
        afterwards, unless the installer has gone by then. */
    void install (const juce::File& zipFile, Done done);

    /** Nothing waits and nothing is being installed. */
    bool isIdle() const;

private:
    struct Job
    {
        juce::File zip;
        Done done;
    };

    const ZipUnpacker unpacker;
    mutable std::mutex queueLock;
    std::deque<Job> queue;
    bool working = false;

    // Made in the constructor, so that the thread only ever copies it.
    juce::WeakReference<PackInstaller> self;

    void run() override;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PackInstaller)
    JUCE_DECLARE_NON_COPYABLE (PackInstaller)
};
