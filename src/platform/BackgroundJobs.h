#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <map>

/** A few worker threads shared by the process, for jobs whose starter must
    not wait for them: a job may outlive the component that started it, and
    hands its own result back through the message thread. JUCE's shutdown
    ends the workers; it first calls the stop function each running job was
    given, so that one waiting on the network ends at once. */
class BackgroundJobs : private juce::DeletedAtShutdown
{
public:
    /** Runs the job on a worker. Message thread. */
    static void add (std::function<void()> job, std::function<void()> stop = {});

    /** Jobs given and not yet ended. Any thread. */
    static int getNumPending();

    ~BackgroundJobs() override;

    JUCE_DECLARE_SINGLETON (BackgroundJobs, false)

private:
    BackgroundJobs();

    static constexpr int numWorkers = 4;
    juce::CriticalSection lock;
    std::map<int, std::function<void()>> stops;
    int nextId = 0;
    juce::ThreadPool pool { numWorkers };

    JUCE_DECLARE_NON_COPYABLE (BackgroundJobs)
};
