#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** Long message-thread work done a short slice at a time, one slice per tick
    of a timer. Messages posted one after another would not do: JUCE's Linux
    message loop runs every message waiting in its queue, those posted
    meanwhile too, before it looks at input or paints again, so a chain of
    posted slices holds the thread as long as the work done at once. Between
    two ticks the loop gets its turn.

    Every piece of sliced work in the process shares one timer, which runs a
    single slice per tick, taking the pieces under way in turn: JUCE runs all
    the timers that are due in one message, so two pieces with timers of
    their own (a library sync and the preset menu it leads to) would add up
    their slices in one turn of the loop. Message thread only. */
class SlicedWork
{
public:
    SlicedWork();
    ~SlicedWork();

    /** Runs the slice at a tick until it returns true (done). Work under
        way is dropped for it. */
    void start (std::function<bool()> slice);

    /** Drops the work under way. */
    void stop();

    bool isRunning() const noexcept { return work != nullptr; }

    /** Ticks are counted from the end of a slice; slices are meant to be
        shorter than this. */
    static constexpr int tickMs = 5;

private:
    class Ticker;
    juce::SharedResourcePointer<Ticker> ticker;
    std::function<bool()> work;
    int started = 0;

    JUCE_DECLARE_NON_COPYABLE (SlicedWork)
};
