#pragma once

#include <juce_events/juce_events.h>

/** Holds JUCE's message-manager lock for the calling thread while it lives,
    when it can be had within a time limit.

    On the message thread, or on a thread that already holds the lock, it is
    held at once. Elsewhere the message thread is asked for it; a message
    thread that does not answer in time (one waiting on the host that is
    waiting on this thread) leaves it not held, and the caller carries on
    without it. While held, the calling thread may touch components; the
    message thread waits meanwhile. */
class TimedMessageLock
{
public:
    explicit TimedMessageLock (int timeoutMs);
    ~TimedMessageLock();

    bool isLocked() const noexcept { return locked; }

    TimedMessageLock (const TimedMessageLock&) = delete;
    TimedMessageLock& operator= (const TimedMessageLock&) = delete;

private:
    juce::MessageManager::Lock lock;
    bool locked = false, entered = false;
};
