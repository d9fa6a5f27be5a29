#pragma once

/** Counts the heap allocations that the calling thread makes while the probe
    lives (nested probes each count their own scope).

    The test binary replaces the global operator new and delete and exports
    them, so code in a loaded plug-in bundle is counted too. Mutex locks are
    not counted: replacing pthread_mutex_lock in the test binary breaks the
    start-up of the GL dispatch library that JUCE's OpenGL module loads. */
class RealtimeProbe
{
public:
    RealtimeProbe() noexcept;
    ~RealtimeProbe();

    long allocations() const noexcept;
private:
    long startAllocations;
    bool wasActive;
};
