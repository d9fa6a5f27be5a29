#include "core/SlicedWork.h"

#include <algorithm>
#include <deque>

/** The timer the pieces of sliced work share: one slice per tick, the pieces
    under way in turn. */
class SlicedWork::Ticker : private juce::Timer
{
public:
    ~Ticker() override { stopTimer(); }

    void add (SlicedWork& w)
    {
        const juce::ScopedLock sl (lock);
        if (&w != running && std::find (waiting.begin(), waiting.end(), &w) == waiting.end())
            waiting.push_back (&w);

        if (! isTimerRunning())
            startTimer (tickMs);
    }

    void remove (SlicedWork& w)
    {
        const juce::ScopedLock sl (lock);
        waiting.erase (std::remove (waiting.begin(), waiting.end(), &w), waiting.end());
        if (running == &w)
            running = nullptr;
    }

private:
    juce::CriticalSection lock;
    std::deque<SlicedWork*> waiting; // in turn; the running one is not among them
    SlicedWork* running = nullptr;   // cleared when it stops or goes during its slice

    void timerCallback() override
    {
        SlicedWork* w = nullptr;
        std::function<bool()> slice;
        int before = 0;
        {
            const juce::ScopedLock sl (lock);
            if (waiting.empty())
            {
                stopTimer();
                return;
            }

            w = running = waiting.front();
            waiting.pop_front();
            slice = w->work;
            before = w->started;
        }

        // The slice may start other work, or stop this, or start new work in its place.
        const auto done = slice == nullptr || slice();

        const juce::ScopedLock sl (lock);
        if (running == w)
        {
            running = nullptr;
            if (done && w->started == before)
                w->work = nullptr;
            else if (w->work != nullptr)
                waiting.push_back (w);
        }

        // JUCE calls a timer again in the same message while it is due, for
        // up to 100 ms: the next tick is counted from the slice's end.
        if (waiting.empty())
            stopTimer();
        else
            startTimer (tickMs);
    }
};

SlicedWork::SlicedWork() = default;

SlicedWork::~SlicedWork()
{
    stop();
}

void SlicedWork::start (std::function<bool()> slice)
{
    work = std::move (slice);
    ++started;
    ticker->add (*this);
}

void SlicedWork::stop()
{
    work = nullptr;
    ticker->remove (*this);
}
