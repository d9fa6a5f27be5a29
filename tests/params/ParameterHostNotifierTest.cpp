#include "dsp/FendrilProcessor.h"
#include "params/ParameterHostNotifier.h"
#include "support/HostHarness.h"
#include "support/HostRecorder.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    /** Attaches a host to a freshly built processor, then moves "Mix" from
        another thread, as MIDI or the LFO do, and returns what the host was
        told by the time that change reached it through the notifier. */
    template <typename Processor>
    juce::String eventsUpToAChangeAfterAttaching()
    {
        Processor p;
        HostRecorder host;
        p.addListener (&host);

        std::thread other ([&p] { p.getParam (1)->setValueNormalised (0.3f, true, 0.0); });
        other.join();

        // The notifier passes everything pending in one go: a value left over
        // from construction would arrive with the change or before it.
        const auto arrived = pumpMessagesUntil ([&] { return host.events.contains ("value 1"); }, 5000);
        p.removeListener (&host);
        return arrived ? host.events.joinIntoString (",") : juce::String ("nothing arrived");
    }
}

TEST (HostNotifier, ValuesSetWhileTheProcessorIsBuiltNeverReachTheHostFromTheMessageThread)
{
    // A host attaches to a finished processor and reads every value itself.
    // A value the processor set while it was being built, told to the host
    // later, would arrive while the host is still attaching on its own thread,
    // or after the host set a value of its own, which it would then replace.
    EXPECT_EQ (eventsUpToAChangeAfterAttaching<TestProcessor>(), "value 1");
    EXPECT_EQ (eventsUpToAChangeAfterAttaching<FendrilProcessor>(), "value 1");
}

// Once no change has come for a while the notifier looks only now and then.
// A change the user makes on the message thread brings its quick ticks back
// at once, so the host hears it as promptly as ever; one made on another
// thread (MIDI, the LFO, the audio thread) is found at the next look, and the
// ticks turn quick from there on.
TEST (HostNotifier, AnIdleNotifierWakesForChangesFromTheMessageThreadAtOnceAndFromOtherThreadsAtItsNextLook)
{
    TestProcessor p;
    HostRecorder host;
    p.addListener (&host);
    const juce::SharedResourcePointer<ParameterHostNotifier> notifier;
    const auto idle = [&] { return pumpMessagesUntil ([&] { return notifier->isIdling(); }, 10000); };

    ASSERT_TRUE (idle());
    EXPECT_EQ (notifier->getCurrentIntervalMs(), ParameterHostNotifier::idleIntervalMs);

    p.getParam (1)->setValueNormalised (0.3f, true, 0.0);
    EXPECT_EQ (notifier->getCurrentIntervalMs(), ParameterHostNotifier::intervalMs) << "a change on the message thread";
    EXPECT_TRUE (pumpMessagesUntil ([&] { return host.events.contains ("value 1"); }, 5000));

    ASSERT_TRUE (idle());
    host.events.clear();
    std::thread other ([&p] { p.getParam (1)->setValueNormalised (0.6f, true, 0.0); });
    other.join();
    EXPECT_EQ (notifier->getCurrentIntervalMs(), ParameterHostNotifier::idleIntervalMs) << "another thread leaves the timer alone";
    EXPECT_TRUE (pumpMessagesUntil ([&] { return host.events.contains ("value 1"); }, 5000));
    EXPECT_EQ (notifier->getCurrentIntervalMs(), ParameterHostNotifier::intervalMs);

    p.removeListener (&host);
}
