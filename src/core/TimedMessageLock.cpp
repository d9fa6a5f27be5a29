#include "core/TimedMessageLock.h"

#include <condition_variable>
#include <mutex>
#include <thread>

TimedMessageLock::TimedMessageLock (int timeoutMs)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr)
        return;

    if (mm->currentThreadHasLockedMessageManager())
    {
        locked = true;
        return;
    }

    // JUCE's lock waits for as long as it takes; a second thread calls the
    // wait off when the time is up.
    std::mutex m;
    std::condition_variable answered;
    bool done = false;

    std::thread timer ([&]
    {
        std::unique_lock<std::mutex> hold (m);
        if (! answered.wait_for (hold, std::chrono::milliseconds (timeoutMs), [&] { return done; }))
            lock.abort();
    });

    entered = lock.tryEnter();

    {
        const std::lock_guard<std::mutex> hold (m);
        done = true;
    }
    answered.notify_one();
    timer.join();

    locked = entered;
}

TimedMessageLock::~TimedMessageLock()
{
    if (entered)
        lock.exit();
}
