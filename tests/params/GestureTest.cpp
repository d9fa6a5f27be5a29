#include "dsp/FendrilProcessor.h"
#include "support/HostHarness.h"
#include "support/HostRecorder.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

TEST (Gestures, MessageThreadGesturesReachTheHostAtOnceInPairs)
{
    TestProcessor p;
    HostRecorder host;
    p.addListener (&host);

    auto* mixEntry = p.getParam (1);
    mixEntry->beginGesture();
    mixEntry->setValueNormalised (0.3f, true, 0.0);
    mixEntry->endGesture();
    for (int i = 0; i < 100 && host.events.size() < 3; ++i)
        pumpMessages (10);

    EXPECT_EQ (host.events.joinIntoString (","), "begin 1,value 1,end 1") << "the last value reaches the host before the end";
    EXPECT_FALSE (host.offMessageThread);
    p.removeListener (&host);
}

TEST (Gestures, AudioThreadGesturesAreDeferredAndEnd100MsAfterTheLastChange)
{
    TestProcessor p;
    HostRecorder host;
    p.addListener (&host);
    auto* mixEntry = p.getParam (1);

    const auto beforeChange = juce::Time::getMillisecondCounter();
    std::thread audio ([&]
    {
        mixEntry->beginGesture();
        mixEntry->setValueNormalised (0.3f, true, 0.0);
        mixEntry->endGesture();
    });
    audio.join();

    EXPECT_TRUE (host.events.isEmpty()) << "nothing reaches the host from the audio thread";

    // Waits for the notifier's timer rather than for fixed times, which a
    // loaded machine stretches.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return host.events.size() >= 2; }, 5000));
    EXPECT_EQ (host.events.joinIntoString (",", 0, 2), "begin 1,value 1");

    ASSERT_TRUE (pumpMessagesUntil ([&] { return host.events.size() >= 3; }, 5000));
    EXPECT_EQ (host.events.joinIntoString (","), "begin 1,value 1,end 1");
    EXPECT_GE (juce::Time::getMillisecondCounter() - beforeChange, 99u) << "the gesture ends 100 ms after the last change";
    EXPECT_FALSE (host.offMessageThread);
    p.removeListener (&host);
}

TEST (Gestures, HostWritesAreNotEchoedBackToTheHost)
{
    TestProcessor p;
    HostRecorder host;
    p.addListener (&host);

    p.getParam (1)->setValue (0.25f); // what a host's automation does
    pumpMessages (50);
    EXPECT_TRUE (host.events.isEmpty());
    EXPECT_FLOAT_EQ (p.mix.getRealValue(), 25.0f);

    p.removeListener (&host);
}

TEST (Gestures, AProcessorClosedWithADeferredGestureOpenEndsItBeforeItsPartsGo)
{
    // A host removes the plug-in within 100 ms of a MIDI-learned move: the
    // gesture that the notifier would have ended is ended while the processor
    // is still whole, and nothing reaches it afterwards.
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<InternalPlugin>()> make;
        int index;
    };

    const Case cases[] = {
        { "test processor", [] { return std::unique_ptr<InternalPlugin> (new TestProcessor()); }, 1 },
        { "product", [] { return std::unique_ptr<InternalPlugin> (new FendrilProcessor()); }, 2 },
    };

    for (const auto& c : cases)
    {
        HostRecorder host;
        auto p = c.make();
        p->addListener (&host);
        auto* param = p->getParam (c.index);

        std::thread audio ([param]
        {
            param->beginGesture();
            param->setValueNormalised (0.3f, true, 0.0);
            param->endGesture();
        });
        audio.join();

        // The notifier passes the gesture's start on; its end is still
        // deferred when the processor goes.
        const auto begin = "begin " + juce::String (c.index);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return host.events.contains (begin); }, 2000)) << c.name;

        p.reset();
        EXPECT_EQ (host.events.indexOf ("end " + juce::String (c.index)), host.events.size() - 1) << c.name;
        pumpMessages (150);
    }
}
