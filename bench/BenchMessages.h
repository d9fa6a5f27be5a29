#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

/** A benchmark program runs no message loop of its own: a benchmark that
    waits for the processor runs the posted calls and timers meanwhile, as a
    host's message thread would, so that whatever the processor hands to the
    message thread is taken over. */
namespace BenchMessages
{
    /** Runs the message loop while the condition holds; false when it still
        holds after the time-out (the benchmark then reports an error). */
    inline bool runWhile (const std::function<bool()>& condition, int timeoutMs = 30000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (condition())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return false;

            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }

        return true;
    }
}
