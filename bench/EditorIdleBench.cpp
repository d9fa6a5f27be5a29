#include "BenchDisplay.h"
#include "dsp/FendrilProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// What the open editor costs while the user does nothing: the real product
// editor in a window on the display (Xvfb), the message loop left to itself,
// and the processor's whole process time (message thread, timer thread,
// OpenGL's render thread, workers) counted over each second of wall time. The
// playing cases feed audio blocks in real time from a thread of their own,
// whose time is taken out: what remains is the editor's. Each iteration's time
// is the processor time spent per second, so against the baseline (one core
// kept busy for a second) a ratio is the share of a core.
//
// EditorIdle/EmptyWindow is the floor: a window of the editor's size with
// nothing in it still costs what JUCE's window does by itself (a repaint
// clock at the display's rate, 100 Hz on Xvfb, through JUCE's timer thread).
// With FENDRIL_BENCH_THREADS set, each case also prints every thread's share
// and how often it was woken, which is where an idle editor's cost lies.
namespace
{
    constexpr int settleMs = 2500, windowMs = 1000, iterations = 3;
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // The size the product's editor opens at on the benchmark's display.
    constexpr int editorWidth = 508, editorHeight = 346;

    double cpuSeconds (clockid_t clock)
    {
        timespec t {};
        clock_gettime (clock, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    double processSeconds() { return cpuSeconds (CLOCK_PROCESS_CPUTIME_ID); }

    struct ThreadTime
    {
        double ns = 0.0, wakes = 0.0;
    };

    /** Each thread's time on a core so far (ns) and times it was woken, by thread id and name. */
    std::map<std::string, ThreadTime> threadTimes()
    {
        std::map<std::string, ThreadTime> times;
        for (const auto& dir : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            const auto name = dir.getChildFile ("comm").loadFileAsString().trim();
            const auto ns = dir.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
            const auto wakes = dir.getChildFile ("status").loadFileAsString().fromFirstOccurrenceOf ("voluntary_ctxt_switches:", false, false).getDoubleValue();
            times[(dir.getFileName() + " " + name).toStdString()] = { ns, wakes };
        }
        return times;
    }

    void printThreadShares (const char* label, const std::map<std::string, ThreadTime>& before, double wallSeconds)
    {
        if (std::getenv ("FENDRIL_BENCH_THREADS") == nullptr)
            return;
        for (const auto& [id, now] : threadTimes())
        {
            const auto it = before.find (id);
            const auto then = it != before.end() ? it->second : ThreadTime {};
            const auto used = now.ns - then.ns;
            if (used > 0.0)
                std::fprintf (stderr, "%s  %-30s %6.3f %%  %6.1f wakes/s\n", label, id.c_str(), 100.0 * used * 1.0e-9 / wallSeconds,
                              (now.wakes - then.wakes) / wallSeconds);
        }
    }

    /** Runs the message loop for that long, sleeping while nothing is posted. */
    void runMessageLoop (int ms)
    {
        bool done = false;
        juce::Timer::callAfterDelay (ms, [&done] { done = true; });
        while (! done)
            juce::dispatchNextMessageOnSystemQueue (false);
    }

    struct PlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (playing.load());
            info.setBpm (120.0);
            info.setTimeInSamples (samples.load());
            info.setTimeInSeconds ((double) samples.load() / sampleRate);
            info.setPpqPosition ((double) samples.load() / sampleRate * 2.0);
            return info;
        }

        std::atomic<bool> playing { false };
        std::atomic<juce::int64> samples { 0 };
    };

    /** Plays a sine through the processor in real time, block by block. */
    class AudioFeeder : public juce::Thread
    {
    public:
        AudioFeeder (juce::AudioProcessor& p, PlayHead& h) : juce::Thread ("bench audio"), processor (p), head (h) {}
        ~AudioFeeder() override { stopThread (2000); }

        double cpu() const { return cpuUsed.load(); }

        void run() override
        {
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;
            const auto blockMs = 1000.0 * blockSize / sampleRate;
            auto next = juce::Time::getMillisecondCounterHiRes();
            juce::int64 index = 0;

            while (! threadShouldExit())
            {
                for (int i = 0; i < blockSize; ++i, ++index)
                {
                    const auto v = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) index / sampleRate));
                    block.setSample (0, i, v);
                    block.setSample (1, i, v);
                }

                processor.processBlock (block, midi);
                head.samples += blockSize;
                cpuUsed = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);

                next += blockMs;
                const auto untilNext = next - juce::Time::getMillisecondCounterHiRes();
                if (untilNext > 0.0)
                    wait ((int) untilNext);
            }
        }

    private:
        juce::AudioProcessor& processor;
        PlayHead& head;
        std::atomic<double> cpuUsed { 0.0 };
    };

    /** The editor as a host opens it, in a window of its own on the display. */
    struct OpenEditor
    {
        OpenEditor (bool useGL, bool playing)
        {
            head.playing = playing;
            processor.setPlayHead (&head);
            processor.prepareToPlay (sampleRate, blockSize);
            processor.getSharedData().getProductTree().setProperty ("useGL", useGL, nullptr);

            editor.reset (processor.createEditor());
            editor->setTopLeftPosition (40, 40);
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            editor->setVisible (true);

            if (playing)
                feeder.startThread (juce::Thread::Priority::high);
        }

        ~OpenEditor()
        {
            feeder.stopThread (2000);
            editor.reset();
            processor.releaseResources();
        }

        PlayHead head;
        FendrilProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        AudioFeeder feeder { processor, head };
    };

    void Editor_Baseline_busyCore (benchmark::State& state)
    {
        for (auto _ : state)
        {
            const auto cpu0 = processSeconds();
            const auto end = juce::Time::getMillisecondCounterHiRes() + windowMs;
            double sink = 0.0;
            while (juce::Time::getMillisecondCounterHiRes() < end)
                sink += std::sqrt (sink + 1.0);
            benchmark::DoNotOptimize (sink);
            state.SetIterationTime (processSeconds() - cpu0);
        }
    }

    /** The share of a core the whole process uses over each window of the
        message loop, less the time the audio feeder spent (its own clock). */
    void measureShare (benchmark::State& state, const char* label, const std::function<double()>& excludedCpu)
    {
        double share = 0.0, firstShare = -1.0;
        const auto threads0 = threadTimes();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        for (auto _ : state)
        {
            const auto wall0 = juce::Time::getMillisecondCounterHiRes();
            const auto cpu0 = processSeconds();
            const auto excluded0 = excludedCpu();

            runMessageLoop (windowMs);

            const auto excluded = excludedCpu() - excluded0;
            const auto wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
            const auto used = std::max (0.0, processSeconds() - cpu0 - excluded);
            share = used / wall;
            if (firstShare < 0.0)
                firstShare = share;
            state.SetIterationTime (share);
        }

        printThreadShares (label, threads0, (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
        state.counters["core_pct"] = 100.0 * share;

        // The first window against the last: work left over from opening
        // (the first processor loads the library, the skin and the fonts)
        // would show as a first share above the others.
        state.counters["first_pct"] = 100.0 * firstShare;
    }

    bool hasDisplay (benchmark::State& state)
    {
        if (! juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return true;

        state.SkipWithError ("needs a display (run under Xvfb)");
        return false;
    }

    /** The floor: what JUCE itself costs for a window of the editor's size
        with nothing in it (its peer's repaint timer, the timer thread). */
    void Editor_EmptyWindow (benchmark::State& state)
    {
        if (! hasDisplay (state))
            return;

        BenchDisplay::makeXErrorsNonFatal();
        juce::Component window;
        window.setBounds (40, 40, editorWidth, editorHeight);
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
        runMessageLoop (settleMs);

        measureShare (state, "empty", [] { return 0.0; });
        state.counters["gl"] = 0.0;
    }

    void Editor_Open (benchmark::State& state, bool useGL, bool playing)
    {
        if (! hasDisplay (state))
            return;

        BenchDisplay::makeXErrorsNonFatal();
        OpenEditor open (useGL, playing);
        runMessageLoop (settleMs);

        measureShare (state, useGL ? (playing ? "playingGL" : "stoppedGL") : (playing ? "playing" : "stopped"),
                      [&open] { return open.feeder.cpu(); });
        state.counters["gl"] = useGL ? 1.0 : 0.0;
    }
}

BENCHMARK (Editor_Baseline_busyCore)->Name ("EditorIdle/Baseline_busyCore")->UseManualTime()->Iterations (iterations)->Unit (benchmark::kMillisecond);
BENCHMARK (Editor_EmptyWindow)->Name ("EditorIdle/EmptyWindow")->UseManualTime()->Iterations (iterations)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (Editor_Open, stopped, false, false)->Name ("EditorIdle/Stopped")->UseManualTime()->Iterations (iterations)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (Editor_Open, stoppedOpenGL, true, false)->Name ("EditorIdle/StoppedOpenGL")->UseManualTime()->Iterations (iterations)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (Editor_Open, playing, false, true)->Name ("EditorIdle/Playing")->UseManualTime()->Iterations (iterations)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (Editor_Open, playingOpenGL, true, true)->Name ("EditorIdle/PlayingOpenGL")->UseManualTime()->Iterations (iterations)->Unit (benchmark::kMillisecond);
