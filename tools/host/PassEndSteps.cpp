#include "PassEndSteps.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
    /** A pass serves its ready descriptors in ascending order: this one is
        numbered above any the process opens in its ordinary course. */
    int highestFreeDescriptorAbove (int fd)
    {
        rlimit limit {};
        const auto ceiling = getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                 ? (int) limit.rlim_cur
                                 : 1024;
        constexpr int headroom = 64;
        const auto moved = fcntl (fd, F_DUPFD_CLOEXEC, juce::jmax (fd + 1, ceiling - headroom));
        close (fd);
        return moved;
    }
}

PassEndSteps::PassEndSteps()
{
    int ends[2] {};
    if (pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    writeEnd = ends[1];
    readEnd = highestFreeDescriptorAbove (ends[0]);
    if (readEnd < 0)
    {
        close (writeEnd);
        writeEnd = -1;
        return;
    }

    fcntl (readEnd, F_SETFL, O_NONBLOCK);
    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int fd)
    {
        char drained[64];
        while (read (fd, drained, sizeof (drained)) > 0) {}
        runPending();
    });
}

PassEndSteps::~PassEndSteps()
{
    if (readEnd >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (readEnd);
        close (readEnd);
        close (writeEnd);
    }
}

void PassEndSteps::post (std::function<void()> step)
{
    pending.push_back (std::move (step));

    if (! isReady())
        return runPending();

    // A full pipe has a wake-up pending already.
    const char wake = 1;
    [[maybe_unused]] const auto written = write (writeEnd, &wake, 1);
}

void PassEndSteps::runPending()
{
    // A step may post another: it runs at the end of a later pass.
    auto steps = std::exchange (pending, {});
    for (auto& step : steps)
        step();
}
