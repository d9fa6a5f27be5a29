#pragma once

/** Marks the calling thread as the real-time audio thread while it lives
    (scopes may nest). Code that must never run there, such as showing a
    message window, asks `isRealtimeThread` and returns at once. Neither
    allocates nor locks. */
class ScopedRealtimeThread
{
public:
    ScopedRealtimeThread() noexcept;
    ~ScopedRealtimeThread();

    ScopedRealtimeThread (const ScopedRealtimeThread&) = delete;
    ScopedRealtimeThread& operator= (const ScopedRealtimeThread&) = delete;

private:
    bool wasRealtime;
};

/** True inside a ScopedRealtimeThread on the calling thread. */
bool isRealtimeThread() noexcept;
