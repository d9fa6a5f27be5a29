#include "core/SlicedWork.h"

void SlicedWork::start (std::function<bool()> slice)
{
    work = std::move (slice);
    ++started;
    startTimer (tickMs);
}

void SlicedWork::stop()
{
    work = nullptr;
    stopTimer();
}

void SlicedWork::timerCallback()
{
    // The slice may start other work, or drop this: only a slice that is
    // still the current work ends it.
    const auto before = started;
    const auto slice = work;
    if (slice != nullptr && ! slice())
    {
        // JUCE calls a timer again in the same message while it is due, for
        // up to 100 ms: the next tick is counted from the slice's end.
        if (started == before)
            startTimer (tickMs);
        return;
    }

    if (started == before)
        stop();
}
