#include "editor/PolledParameterAttachment.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    constexpr int quickMs = PolledParameterAttachment::pollIntervalMs, idleMs = PolledParameterAttachment::idlePollIntervalMs;

    /** A parameter of no processor, moved with setValue as a host's automation does. */
    struct Watched
    {
        Watched() { attachment.sendInitialUpdate(); }

        bool idles() { return pumpMessagesUntil ([this] { return attachment.getPollIntervalMs() == idleMs; }, 10000); }

        juce::AudioParameterFloat parameter { juce::ParameterID { "p", 1 }, "p", 0.0f, 1.0f, 0.0f };
        float shown = -1.0f;
        PolledParameterAttachment attachment { parameter, [this] (float v) { shown = v; } };
    };
}

// With nothing moving the shared poll slows down; a value moved on another
// thread still reaches the widget, and the polls turn quick again so that the
// widget follows the rest of the movement smoothly.
TEST (PolledParameterAttachment, AValueMovedOnAnotherThreadReachesAnIdleWidgetAndQuickensThePolls)
{
    Watched w;
    ASSERT_TRUE (w.idles());

    std::thread host ([&w] { static_cast<juce::AudioProcessorParameter&> (w.parameter).setValue (0.7f); });
    host.join();

    ASSERT_TRUE (pumpMessagesUntil ([&w] { return w.shown == 0.7f; }, 5000));
    EXPECT_EQ (w.attachment.getPollIntervalMs(), quickMs);
    EXPECT_TRUE (w.idles()) << "and slows down again once nothing moves";
}

// A widget that shows more than the value (automation's glow) keeps the polls
// quick while it has something to show, and lets them slow down after.
TEST (PolledParameterAttachment, AnEveryPollCallbackWithWorkKeepsThePollsQuick)
{
    Watched w;
    std::atomic<int> calls { 0 };
    bool working = true;
    w.attachment.setOnEveryPoll ([&]
    {
        ++calls;
        return working;
    });

    pumpMessages (PolledParameterAttachment::idleAfterMs + 200);
    EXPECT_EQ (w.attachment.getPollIntervalMs(), quickMs);
    EXPECT_GT (calls.load(), 1);

    working = false;
    EXPECT_TRUE (w.idles());
}
