/*
 * Saving is timed as a bare call, while restoring and preset steps can leave work running after
 * the call returns. Those two therefore wait with runWhile until isBusy turns false, and a wait
 * that fails skips the benchmark with an error. The preset benchmark first fills the folder on
 * disk with a throwaway product, then gives each pass a new product to scan it.
 */
#include "BenchProduct.h"
#include "core/Shared.h"
#include "dsp/FendrilProcessor.h"

#include "BenchMessages.h"

#include <benchmark/benchmark.h>

// Host state save and restore of the product, and the preset list refresh
// plus one preset step with 100, 1,000 and 10,000 preset files on disk.
namespace
{
    using BenchMessages::runWhile;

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
        // Work started by the constructor must end first, or it would count towards the first
        // timed restore.
        if (! runWhile ([&p] { return p.isBusy(); }))
            return state.SkipWithError ("the processor stayed busy");
        juce::MemoryBlock block;
        p.getStateInformation (block);

        for (auto _ : state)
        {
            p.setStateInformation (block.getData(), (int) block.getSize());
            // Applied at once on the message thread; whatever it started ends here.
            if (! runWhile ([&p] { return p.isBusy(); }))
                return state.SkipWithError ("the restore never ended");
        }
    }

    // Saves one preset through the product and copies it count times, so the files differ in name
    // and folder only. File i goes to pack i % 20: 100 files make 5 per pack, 10,000 make 500.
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
        // The seed goes last, which leaves exactly the copies.
        seed.deleteFile();
    }

    void Presets_refreshAndStep (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        {
            // The inner block destroys this product before the first pass.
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
            // The rest of the step's work and the product's destruction stay outside the timing.
            if (! runWhile ([&p] { return p->isBusy(); }))
                return state.SkipWithError ("the preset step never ended");
            p.reset();
            state.ResumeTiming();
        }
    }
}

BENCHMARK (State_save)->Name ("State/save")->Unit (benchmark::kMicrosecond);
BENCHMARK (State_restore)->Name ("State/restore")->Unit (benchmark::kMicrosecond);
BENCHMARK (Presets_refreshAndStep)->Name ("Scaling/Presets_refreshAndStep")->Arg (100)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (3);
