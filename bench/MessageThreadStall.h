#pragma once

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

/** The longest time the message thread is held while a user's action runs.

    The benchmark's own thread is the message thread (the benchmark main makes
    it so). An action is performed as the user's event would be, through
    `act`, and then the messages it leaves behind (posted calls, timers,
    replies of workers) are dispatched one by one through `pumpFor` or
    `pumpUntil`: every one of them is timed, and the longest time is kept.

    Benchmarks of message-thread stalls live in the group "Stalls", one case
    per action, with the number of presets as their argument, and use manual
    time: each iteration reports its longest stall as its time, so that the
    group's ratios compare stalls with "Stalls/Baseline_..." of the same
    argument. The counter "maxStallMs" is the longest stall of all iterations.

        MessageThreadStall stall;
        for (auto _ : state)
        {
            stall.act ([&] { slider.setValue (0.5); });
            stall.pumpFor (20.0);
            stall.endIteration (state);
        }
        stall.report (state);
*/
class MessageThreadStall
{
public:
    /** Times one piece of message-thread work (the user's event itself). */
    template <typename Work>
    void act (Work&& work)
    {
        const auto before = juce::Time::getMillisecondCounterHiRes();
        work();
        note (juce::Time::getMillisecondCounterHiRes() - before);
    }

    /** Dispatches one pending message, timed; false when none was waiting. */
    bool dispatchOne()
    {
        const auto before = juce::Time::getMillisecondCounterHiRes();
        const auto dispatched = juce::dispatchNextMessageOnSystemQueue (true);
        if (dispatched)
            note (juce::Time::getMillisecondCounterHiRes() - before);
        return dispatched;
    }

    /** Dispatches every message that arrives within the next milliseconds. */
    void pumpFor (double ms)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
        while (juce::Time::getMillisecondCounterHiRes() < end)
            if (! dispatchOne())
                juce::Thread::sleep (1);
    }

    /** Dispatches messages until done() holds (asked between messages) and
        then for settleMs more; false when timeoutMs passed first. */
    template <typename Done>
    bool pumpUntil (Done&& done, double timeoutMs, double settleMs = 0.0)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (! done())
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;
            if (! dispatchOne())
                juce::Thread::sleep (1);
        }

        pumpFor (settleMs);
        return true;
    }

    /** The longest stall since the last endIteration (or reset). */
    double iterationLongestMs() const noexcept { return iterationLongest; }

    /** The longest stall since construction (or reset). */
    double longestMs() const noexcept { return longest; }

    /** Reports this iteration's longest stall as its time (manual time). */
    void endIteration (benchmark::State& state)
    {
        state.SetIterationTime (iterationLongest / 1000.0);
        iterationLongest = 0.0;
    }

    /** Forgets what was measured so far, for example a first opening that
        is reported apart. */
    void reset() noexcept { longest = iterationLongest = 0.0; }

    void report (benchmark::State& state, const char* counter = "maxStallMs") const
    {
        state.counters[counter] = longest;
    }

private:
    double longest = 0.0, iterationLongest = 0.0;

    void note (double ms) noexcept
    {
        longest = std::max (longest, ms);
        iterationLongest = std::max (iterationLongest, ms);
    }
};
