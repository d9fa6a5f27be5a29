/*
 * Files each job's stop function under a fresh id and runs the job on the pool, in a wrapper that
 * removes the entry afterwards. Shutdown calls the remaining stop functions before it waits for
 * the workers.
 */
#include "platform/BackgroundJobs.h"

namespace
{
    constexpr int endWorkersTimeoutMs = 10000;
    std::atomic<int> pending { 0 };
}

JUCE_IMPLEMENT_SINGLETON (BackgroundJobs)

BackgroundJobs::BackgroundJobs() = default;

BackgroundJobs::~BackgroundJobs()
{
    {
        // Held while the stop functions run, so none may wait for its job to finish: the job's
        // wrapper needs this lock too.
        const juce::ScopedLock sl (lock);
        for (auto& [id, stop] : stops)
            if (stop)
                stop();
    }

    pool.removeAllJobs (true, endWorkersTimeoutMs);
    clearSingletonInstance();
}

void BackgroundJobs::add (std::function<void()> job, std::function<void()> stop)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* jobs = getInstance();

    int id = 0;
    {
        const juce::ScopedLock sl (jobs->lock);
        id = jobs->nextId++;
        // Stored before the job is queued; a quick job could otherwise erase its id first and
        // leave a stale entry.
        jobs->stops[id] = std::move (stop);
    }

    ++pending;
    jobs->pool.addJob ([jobs, id, job = std::move (job)]
    {
        job();

        {
            const juce::ScopedLock sl (jobs->lock);
            jobs->stops.erase (id);
        }
        --pending;
    });
}

int BackgroundJobs::getNumPending()
{
    return pending.load();
}
