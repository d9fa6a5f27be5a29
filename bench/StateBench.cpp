#include "BenchProduct.h"
#include "core/Shared.h"
#include "dsp/FendrilProcessor.h"

#include <benchmark/benchmark.h>

namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// Host state save and restore of the product, and the preset list refresh
// plus one preset step with 100, 1,000 and 10,000 preset files on disk.
namespace
{
    void runMessagesWhile (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 100000 && condition(); ++i)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (0);
    }

    void State_save (benchmark::State& state)
    {
        FendrilProcessor p;
        juce::MemoryBlock block;
        for (auto _ : state)
        {
            p.getStateInformation (block);
            benchmark::DoNotOptimize (block.getData());
        }
        state.counters["bytes"] = (double) block.getSize();
    }

    void State_restore (benchmark::State& state)
    {
        FendrilProcessor p;
        runMessagesWhile ([&p] { return p.isBusy(); });
        juce::MemoryBlock block;
        p.getStateInformation (block);

        for (auto _ : state)
        {
            p.setStateInformation (block.getData(), (int) block.getSize());
            runMessagesWhile ([&p] { return ! p.isBusy() && p.state.getNumChildren() > 0 && ! p.isDirty(); });
            runMessagesWhile ([&p] { return p.isBusy(); });
        }
    }

    void fillPresetFolder (BenchProduct& p, int count)
    {
        presetsFolder.deleteRecursively();
        p.meta.setProperty ("name", "Seed", nullptr);
        p.savePresetFile();
        const auto seed = p.getPresetFile ("Seed");

        for (int i = 0; i < count; ++i)
        {
            const auto pack = p.getPluginPresetFolder().getChildFile ("Pack " + juce::String (i % 20));
            pack.createDirectory();
            seed.copyFileTo (pack.getChildFile ("Preset " + juce::String (i) + ".fx"));
        }
        seed.deleteFile();
    }

    void Presets_refreshAndStep (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        {
            BenchProduct setup;
            fillPresetFolder (setup, count);
        }

        for (auto _ : state)
        {
            state.PauseTiming();
            auto p = std::make_unique<BenchProduct>();
            state.ResumeTiming();

            p->refreshPresets (true);
            p->nextPreset();

            state.PauseTiming();
            runMessagesWhile ([&p] { return p->isBusy(); });
            p.reset();
            state.ResumeTiming();
        }
    }
}

BENCHMARK (State_save)->Name ("State/save")->Unit (benchmark::kMicrosecond);
BENCHMARK (State_restore)->Name ("State/restore")->Unit (benchmark::kMicrosecond);
BENCHMARK (Presets_refreshAndStep)->Name ("Scaling/Presets_refreshAndStep")->Arg (100)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (3);
