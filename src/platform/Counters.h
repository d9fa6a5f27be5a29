#pragma once

#include <juce_core/juce_core.h>

/** Millisecond and high-resolution counters of the system. */
namespace Counters
{
    /** Milliseconds since the system started; wraps after about 49 days. */
    inline juce::uint32 milliseconds() noexcept { return juce::Time::getMillisecondCounter(); }

    inline juce::int64 highResolutionTicks() noexcept { return juce::Time::getHighResolutionTicks(); }
    inline juce::int64 highResolutionTicksPerSecond() noexcept { return juce::Time::getHighResolutionTicksPerSecond(); }

    inline double secondsBetween (juce::int64 startTicks, juce::int64 endTicks) noexcept
    {
        return juce::Time::highResolutionTicksToSeconds (endTicks - startTicks);
    }
}
