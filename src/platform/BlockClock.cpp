#include "platform/BlockClock.h"

#include <atomic>
#include <chrono>

#if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
 #include <cpuid.h>
 #include <x86intrin.h>
 #define FENDRIL_HAS_TIME_STAMP_COUNTER 1
#else
 #define FENDRIL_HAS_TIME_STAMP_COUNTER 0
#endif

namespace
{
    using SteadyClock = std::chrono::steady_clock;

    // The rate is first taken once the counter and the clock have run this
    // long side by side, then again whenever the counter has run about this
    // long since the last measurement.
    constexpr double firstMeasureSeconds = 0.01;
    constexpr double remeasureSeconds = 1.0;

    juce::int64 counterNow() noexcept
    {
       #if FENDRIL_HAS_TIME_STAMP_COUNTER
        return (juce::int64) __rdtsc();
       #else
        return 0;
       #endif
    }

    bool counterIsInvariant() noexcept
    {
       #if FENDRIL_HAS_TIME_STAMP_COUNTER
        // Advanced power management leaf: bit 8 of EDX, a counter that runs at
        // one rate in every power state and on every core.
        unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (__get_cpuid_max (0x80000000u, nullptr) < 0x80000007u)
            return false;
        __get_cpuid (0x80000007u, &eax, &ebx, &ecx, &edx);
        return (edx & (1u << 8)) != 0;
       #else
        return false;
       #endif
    }

    /** The counter and the clock read together when the module loaded, the
        base of every rate measurement. */
    struct Origin
    {
        bool usable = counterIsInvariant();
        juce::int64 counter = counterNow();
        SteadyClock::time_point time = SteadyClock::now();
    };

    const Origin origin;
    std::atomic<double> rate { 0.0 };
    std::atomic<juce::int64> nextMeasure { 0 };

    /** Measures the rate over the whole time since the origin, once the
        counter has reached the next measuring point (or while no rate is
        known). Several threads may measure at once: each stores a rate from
        its own consistent pair of readings. */
    void measureRate (juce::int64 counter) noexcept
    {
        const auto known = rate.load (std::memory_order_relaxed);
        if (known > 0.0 && counter < nextMeasure.load (std::memory_order_relaxed))
            return;

        const auto seconds = std::chrono::duration<double> (SteadyClock::now() - origin.time).count();
        const auto ticks = (double) (counterNow() - origin.counter);
        if (seconds < firstMeasureSeconds || ticks <= 0.0)
            return;

        const auto measured = ticks / seconds;
        rate.store (measured, std::memory_order_relaxed);
        nextMeasure.store (counter + (juce::int64) (measured * remeasureSeconds), std::memory_order_relaxed);
    }
}

bool BlockClock::hasCounter() noexcept
{
    return origin.usable;
}

double BlockClock::counterRate() noexcept
{
    return rate.load (std::memory_order_relaxed);
}

BlockClock::Stamp BlockClock::now() noexcept
{
    if (origin.usable)
    {
        const auto counter = counterNow();
        measureRate (counter);
        if (rate.load (std::memory_order_relaxed) > 0.0)
            return { counter, true };
    }

    return { juce::Time::getHighResolutionTicks(), false };
}

double BlockClock::secondsSince (Stamp start) noexcept
{
    if (start.fromCounter)
    {
        const auto r = rate.load (std::memory_order_relaxed);
        const auto ticks = counterNow() - start.ticks;
        return ticks > 0 && r > 0.0 ? (double) ticks / r : 0.0;
    }

    return std::max (0.0, juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start.ticks));
}
