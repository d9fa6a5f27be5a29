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
        return;

    if (started == before)
        stop();
}
