#pragma once

#include <juce_core/juce_core.h>

/** Times audio blocks for the load meter.

    Where the processor's time-stamp counter runs at one constant rate (x86-64
    with an invariant counter) a reading is a single instruction instead of a
    clock call. The counter's rate is measured against the monotonic clock
    from the first use in the process on, and measured again about once a
    second over the whole time since; until the first measurement spans
    enough time, and where there is no such counter, the high-resolution
    clock times the blocks. Any thread; takes no lock and never waits. */
class BlockClock
{
public:
    /** A reading taken at the start of a block. */
    struct Stamp
    {
        juce::int64 ticks = 0;
        bool fromCounter = false;
    };

    static Stamp now() noexcept;

    /** Seconds from start until now (never negative). */
    static double secondsSince (Stamp start) noexcept;

    /** Counter ticks per second, or 0 while the rate is not known yet (always
        0 without a usable counter). */
    static double counterRate() noexcept;

    /** Whether this processor has a counter that the clock uses. */
    static bool hasCounter() noexcept;
};
