#include "PassEndSteps.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
    /** A pipe whose read end the message loop watches. */
    struct WatchedPipe
    {
        explicit WatchedPipe (std::function<void()> onRead)
        {
            if (pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
                return;
            juce::LinuxEventLoop::registerFdCallback (ends[0], [this, onRead] (int fd)
            {
                char drained[16];
                while (read (fd, drained, sizeof (drained)) > 0) {}
                onRead();
            });
        }

        ~WatchedPipe()
        {
            juce::LinuxEventLoop::unregisterFdCallback (ends[0]);
            close (ends[0]);
            close (ends[1]);
        }

        void makeReady() const
        {
            const char byte = 1;
            EXPECT_EQ (write (ends[1], &byte, 1), 1);
        }

        int ends[2] { -1, -1 };
    };
}

// Two descriptors are ready in one pass of the message loop, and the
// callback of the first posts a step: it runs after the second's callback,
// which JUCE's loop calls even when the step has removed that descriptor.
TEST (PassEndSteps, AStepRunsAfterEveryDescriptorReadyInTheSamePass)
{
    PassEndSteps steps;
    ASSERT_TRUE (steps.isReady());

    std::vector<std::string> order;
    WatchedPipe first ([&]
    {
        order.push_back ("first");
        steps.post ([&] { order.push_back ("step"); });
    });
    WatchedPipe second ([&] { order.push_back ("second"); });
    ASSERT_LT (first.ends[0], second.ends[0]) << "a pass serves descriptors in ascending order";

    first.makeReady();
    second.makeReady();
    pumpMessagesUntil ([&] { return order.size() >= 3; }, 20000);

    EXPECT_EQ (order, (std::vector<std::string> { "first", "second", "step" }));
}
