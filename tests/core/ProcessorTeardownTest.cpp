#include "support/HostHarness.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
    /** What a processor's ticks did while it went; outlives the processor. */
    struct TeardownProbe
    {
        std::atomic<bool> armed { false }, inTick { false }, tickEntered { false }, passedStop { false };
        std::atomic<int> ticksPastStop { 0 };
        int holdMs = 0; // how long a tick waits for the destructor to pass its stop
    };

    /** A product whose ticks report to a probe. The dirty hand-over asks
        whether the processor is busy: on the message thread that is a tick. */
    class ProbedProcessor : public TestProcessor
    {
    public:
        explicit ProbedProcessor (TeardownProbe& p) : probe (p) { setDirty (false); }

        ~ProbedProcessor() override
        {
            closeWindows();
            stopLoadSaveThread();

            // From here on the processor's members go: no tick may run.
            if (probe.inTick)
                ++probe.ticksPastStop;
            probe.passedStop = true;
        }

        bool isLoading() const override
        {
            if (probe.armed && juce::MessageManager::existsAndIsCurrentThread())
            {
                if (probe.passedStop)
                    ++probe.ticksPastStop;

                probe.inTick = true;
                probe.tickEntered = true;
                const auto start = juce::Time::getMillisecondCounter();
                while (! probe.passedStop && juce::Time::getMillisecondCounter() - start < (juce::uint32) probe.holdMs)
                    juce::Thread::sleep (1);
                probe.inTick = false;
            }
            return TestProcessor::isLoading();
        }

    private:
        TeardownProbe& probe;
    };

    /** As a host's automation does, on a thread that is not the message
        thread; the probe watches the ticks from now on. */
    void automateOnAnAudioThread (InternalPlugin& p, TeardownProbe& probe)
    {
        probe.armed = true;
        std::thread ([&p] { p.parameterValueChanged (1, 0.5f); }).join();
    }

    /** Destroys the processor on a thread of its own once ready() holds,
        while the message thread runs. */
    template <typename Ready>
    void destroyOnAHostThread (std::unique_ptr<ProbedProcessor>& processor, Ready ready)
    {
        std::atomic<bool> destroyed { false };
        std::thread host ([&]
        {
            for (int waited = 0; ! ready() && waited < 5000; ++waited)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            processor.reset();
            destroyed = true;
        });
        EXPECT_TRUE (pumpMessagesUntil ([&] { return destroyed.load(); }, 20000));
        host.join();
    }
}

// A tick that is running on the message thread when a host's thread starts to
// destroy the processor ends before the destructor goes past its stop, and no
// tick starts after it: the ticks call the product's hooks and the
// processor's members.
TEST (ProcessorTeardown, ATickRunningWhenAHostThreadDestroysTheProcessorEndsBeforeItsMembersGo)
{
    for (int round = 0; round < 5; ++round)
    {
        TeardownProbe probe;
        probe.holdMs = 50;
        auto processor = std::make_unique<ProbedProcessor> (probe);
        automateOnAnAudioThread (*processor, probe);

        destroyOnAHostThread (processor, [&probe] { return probe.tickEntered.load(); });
        EXPECT_TRUE (probe.tickEntered) << "round " << round;
        EXPECT_EQ (probe.ticksPastStop, 0) << "round " << round;
    }
}

// Many processors go on a host's thread while an audio thread hands work to
// their ticks (automation, program changes) right up to the moment the host
// stops it; none of their ticks runs past the stop.
TEST (ProcessorTeardown, ProcessorsDestroyedOnAHostThreadWhileTheirTicksAreBusyAreNeverTickedPastTheStop)
{
    for (int round = 0; round < 40; ++round)
    {
        TeardownProbe probe;
        auto processor = std::make_unique<ProbedProcessor> (probe);
        processor->prepareToPlay (48000.0, 64);
        probe.armed = true;

        std::atomic<bool> audioDone { false };
        std::thread audio ([&, round]
        {
            juce::AudioBuffer<float> block (2, 64);
            for (int b = 0; b < 10 + round % 7; ++b)
            {
                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::programChange (1, 10 + b % 3), 0);
                block.clear();
                processor->processBlock (block, midi);
                processor->parameterValueChanged (1, (float) b / 20.0f);
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
            audioDone = true;
        });

        destroyOnAHostThread (processor, [&audioDone] { return audioDone.load(); });
        audio.join();
        EXPECT_EQ (probe.ticksPastStop, 0) << "round " << round;
    }
}
