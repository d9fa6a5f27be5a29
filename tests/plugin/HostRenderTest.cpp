#include "support/HostHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

// A host may render (offline, or before its window is up) while its message
// loop has not turned yet: the bundle must prepare, play and take a state
// with the message thread doing nothing at all. Nothing here runs the loop.
namespace
{
    /** Plays a sine through the bundle on a thread of its own and counts the
        blocks whose output carries it. */
    class SineOnAnAudioThread
    {
    public:
        explicit SineOnAnAudioThread (HostHarness& h) : host (h), thread ([this] { run(); }) {}

        ~SineOnAnAudioThread()
        {
            stop = true;
            thread.join();
        }

        /** Waits (without running the message loop) until that many more
            blocks have sounded; false when the time is up first. */
        bool waitForSoundingBlocks (int count, int timeoutMs) const
        {
            const auto target = sounding.load() + count;
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

            while (sounding.load() < target)
            {
                if (std::chrono::steady_clock::now() > end)
                    return false;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
            return true;
        }

        int blocksPlayed() const { return played.load(); }

    private:
        HostHarness& host;
        std::atomic<bool> stop { false };
        std::atomic<int> played { 0 }, sounding { 0 };
        std::thread thread;

        void run()
        {
            constexpr int blockSize = 512;
            juce::AudioBuffer<float> buffer (2, blockSize);
            double phase = 0.0;
            const auto increment = juce::MathConstants<double>::twoPi * 220.0 / 48000.0;

            while (! stop.load())
            {
                for (int i = 0; i < blockSize; ++i, phase += increment)
                    for (int c = 0; c < 2; ++c)
                        buffer.setSample (c, i, (float) (0.5 * std::sin (phase)));

                host.process (buffer);
                ++played;
                if (buffer.getRMSLevel (0, 0, blockSize) > 0.1f)
                    ++sounding;

                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        }
    };
}

TEST (HostRender, BundlePlaysOnItsAudioThreadAndTakesAStateWhileTheMessageLoopNeverTurns)
{
    HostHarness host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    ASSERT_TRUE (host.prepare());

    SineOnAnAudioThread audio (host);
    ASSERT_TRUE (audio.waitForSoundingBlocks (50, 20000)) << audio.blocksPlayed() << " blocks played, too few sounded";

    // The host's own state calls, on its message thread, return and leave the
    // sound playing.
    const auto state = host.getState();
    ASSERT_GT (state.getSize(), 0u);
    host.setState (state);
    EXPECT_TRUE (audio.waitForSoundingBlocks (50, 20000)) << audio.blocksPlayed() << " blocks played, too few sounded after the state";
}
