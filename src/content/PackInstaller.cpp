/*
 * Works through a queue of zip files on a thread that the first install starts and that sleeps
 * while the queue is empty. Jobs are pushed and popped under the queue's lock, but unpacking runs
 * outside it, so callers can queue more meanwhile.
 */
#include "content/PackInstaller.h"

#include "core/Shared.h"

PackInstaller::PackInstaller (ZipUnpacker u)
    : juce::Thread ("Pack Install"), unpacker (std::move (u))
{
    self = this;
}

PackInstaller::~PackInstaller()
{
    // The install checks for the request between entries and while it writes.
    signalThreadShouldExit();
    // Wakes a thread asleep in wait (-1), which would otherwise never see the exit request.
    notify();
    waitForThreadToExit (-1);
    masterReference.clear();
}

void PackInstaller::install (const juce::File& zipFile, Done done)
{
    {
        const std::lock_guard<std::mutex> guard (queueLock);
        queue.push_back ({ zipFile, std::move (done) });
    }

    if (! isThreadRunning())
        startThread (juce::Thread::Priority::background);
    // The thread's event stays set until a wait takes it, so a job queued just before the thread
    // goes to sleep still wakes it.
    notify();
}

bool PackInstaller::isIdle() const
{
    const std::lock_guard<std::mutex> guard (queueLock);
    // A job being unpacked has already left the queue, so the flag has to count it.
    return queue.empty() && ! working;
}

void PackInstaller::run()
{
    while (! threadShouldExit())
    {
        Job job;
        {
            const std::lock_guard<std::mutex> guard (queueLock);
            if (queue.empty())
            {
                working = false;
            }
            else
            {
                job = std::move (queue.front());
                queue.pop_front();
                working = true;
            }
        }

        // An empty queue left the job at its default, whose file equals File().
        if (job.zip == juce::File())
        {
            wait (-1);
            continue;
        }

        const auto installed = unpacker.install (job.zip, [this] { return threadShouldExit(); });
        if (threadShouldExit())
            return;

        job.zip.deleteFile();

        juce::MessageManager::callAsync ([target = self, installed, done = std::move (job.done)]
        {
            if (target != nullptr && done != nullptr)
                done (installed);
        });
    }
}
