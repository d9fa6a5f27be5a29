#include "BenchProduct.h"
#include "content/LibraryManager.h"
#include "core/Shared.h"
#include "screens/LocalLibrarySearch.h"
#include "screens/SearchLayout.h"

#include <benchmark/benchmark.h>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

// The local half of a preset search: one pass over the library's presets,
// everything matching (the empty text), against a plain walk that only does
// the substring tests every search must do. "LiteralDuplicateScan" is the same
// pass with the per-pack duplicate test as a linear scan of the pack's list,
// for comparison. Typing: the message thread's longest stall per keystroke
// while passes over 10,000 presets run.
namespace
{
    juce::ValueTree makePresets (int count, int packs)
    {
        juce::ValueTree presets ("presets");
        for (int i = 0; i < count; ++i)
        {
            juce::ValueTree e ("Preset");
            e.setProperty ("name", "Preset " + juce::String (i), nullptr)
             .setProperty ("pack", "Pack " + juce::String (i % packs), nullptr)
             .setProperty ("producer", "Brevilon", nullptr)
             .setProperty ("id", 100000 + i, nullptr);
            presets.appendChild (e, nullptr);
        }
        return presets;
    }

    void Baseline_walk (benchmark::State& state)
    {
        const auto snapshot = LocalLibrarySearch::takeSnapshot (makePresets ((int) state.range (0), (int) state.range (1)));
        for (auto _ : state)
        {
            int found = 0;
            for (const auto& e : *snapshot)
                found += LocalLibrarySearch::matches (e.copy, "preset") ? 1 : 0;
            benchmark::DoNotOptimize (found);
        }
    }

    void Pass (benchmark::State& state)
    {
        const auto snapshot = LocalLibrarySearch::takeSnapshot (makePresets ((int) state.range (0), (int) state.range (1)));
        for (auto _ : state)
            benchmark::DoNotOptimize (LocalLibrarySearch::run (*snapshot, {}, downloadsFolder, [] { return false; }).complete);
    }

    void PassOnePack (benchmark::State& state)  { state.SetLabel ("1 pack");   Pass (state); }

    /** The pass with the literal duplicate test: each entry looked for in its pack's list by id, then by name. */
    void LiteralDuplicateScan (benchmark::State& state)
    {
        const auto snapshot = LocalLibrarySearch::takeSnapshot (makePresets ((int) state.range (0), (int) state.range (1)));
        for (auto _ : state)
        {
            juce::ValueTree packs ("packs");
            for (const auto& entry : *snapshot)
            {
                const auto& e = entry.copy;
                auto node = packs.getChildWithProperty ("name", e["pack"]);
                if (! node.isValid())
                {
                    node = juce::ValueTree ("pack");
                    node.setProperty ("name", e["pack"], nullptr);
                    packs.appendChild (node, nullptr);
                }

                auto list = node.getOrCreateChildWithName ("presets", nullptr);
                if (! list.getChildWithProperty ("id", e["id"]).isValid() && ! list.getChildWithProperty ("name", e["name"]).isValid())
                    list.appendChild (e.createCopy(), nullptr);
            }
            benchmark::DoNotOptimize (packs.getNumChildren());
        }
    }

    //==============================================================================
    /** A plain label's text change, as the baseline of a keystroke. */
    void Baseline_keystroke (benchmark::State& state)
    {
        juce::Label label;
        int n = 0;
        for (auto _ : state)
            label.setText ("bass" + juce::String (n++ % 7), juce::sendNotification);
    }

    /** Keystrokes into a search screen over 10,000 presets while its worker
        runs passes; the counter is the longest time one keystroke held the
        message thread. Without a service, so only the local half runs. */
    void TypingDuringAPass (benchmark::State& state)
    {
        API_Adaptor::setServiceConfig (AppConfig());
        BenchProduct processor;
        processor.presets = makePresets ((int) state.range (0), 50);
        SearchLayout screen (&processor);
        screen.setSize (442, 666);

        double longestMs = 0.0;
        int n = 0;
        for (auto _ : state)
        {
            const auto before = juce::Time::getMillisecondCounterHiRes();
            screen.getSearchBox().setText ("preset " + juce::String (n++ % 10), juce::sendNotification);
            longestMs = std::max (longestMs, juce::Time::getMillisecondCounterHiRes() - before);

            state.PauseTiming();
            for (int i = 0; i < 4; ++i) // hand-overs land in between
                juce::dispatchNextMessageOnSystemQueue (true);
            state.ResumeTiming();
        }

        state.counters["maxStallMs"] = longestMs;
    }
}

BENCHMARK (Baseline_walk)->Name ("LocalSearch/Baseline_walk")->Args ({ 1000, 1 })->Args ({ 10000, 1 })->Args ({ 1000, 50 })->Args ({ 10000, 50 })->Unit (benchmark::kMillisecond);
BENCHMARK (Pass)->Name ("LocalSearch/pass")->Args ({ 1000, 1 })->Args ({ 10000, 1 })->Args ({ 1000, 50 })->Args ({ 10000, 50 })->Unit (benchmark::kMillisecond);
BENCHMARK (LiteralDuplicateScan)->Name ("LocalSearch/literalDuplicateScan")->Args ({ 1000, 1 })->Args ({ 10000, 1 })->Args ({ 1000, 50 })->Args ({ 10000, 50 })->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (Pass)->Name ("Scaling/LocalSearch_50packs")->Args ({ 1000, 50 })->Args ({ 10000, 50 })->Unit (benchmark::kMillisecond);
BENCHMARK (PassOnePack)->Name ("Scaling/LocalSearch_1pack")->Args ({ 1000, 1 })->Args ({ 10000, 1 })->Unit (benchmark::kMillisecond);
BENCHMARK (Baseline_keystroke)->Name ("SearchTyping/Baseline_labelText")->Arg (10000)->Unit (benchmark::kMicrosecond);
BENCHMARK (TypingDuringAPass)->Name ("SearchTyping/keystroke")->Arg (10000)->Unit (benchmark::kMicrosecond)->Iterations (200);
