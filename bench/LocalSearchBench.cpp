#include "BenchProduct.h"
#include "content/LibraryManager.h"
#include "core/Shared.h"
#include "screens/LocalLibrarySearch.h"
#include "screens/SearchLayout.h"
#include "screens/SearchResults.h"

#include <benchmark/benchmark.h>

#include <utility>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

// The local half of a preset search: one pass over the library's presets,
// everything matching (the empty text), against a plain walk that only does
// the substring tests every search must do. "LiteralDuplicateScan" is the same
// pass with the per-pack duplicate test as a linear scan of the pack's list,
// for comparison. "storePages" puts two pages of store results and a pass
// together, as the screen does while replies come in. Typing: the message
// thread's longest stall per keystroke while passes over 10,000 presets run,
// and while a pass lands.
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

    /** A store reply's page of 100 presets in 5 packs of its own. */
    juce::ValueTree storePage (int first)
    {
        juce::ValueTree list ("presets");
        for (int i = first; i < first + 100; ++i)
            list.appendChild (juce::ValueTree ("object", { { "name", "Store " + juce::String (i) }, { "pack", "Store Pack " + juce::String (i % 5) },
                                                           { "id", 500000 + i } }), nullptr);

        juce::ValueTree reply ("response");
        reply.appendChild (list, nullptr);
        return reply;
    }

    /** What the screen does with the store's pages around a pass: the pass
        lands on the page that came first, and the next page comes after it.
        The pass itself is made outside the timing. */
    void StorePagesAroundAPass (benchmark::State& state)
    {
        const auto snapshot = LocalLibrarySearch::takeSnapshot (makePresets ((int) state.range (0), (int) state.range (1)));
        const auto page1 = storePage (0), page2 = storePage (100);

        for (auto _ : state)
        {
            state.PauseTiming();
            auto pass = LocalLibrarySearch::run (*snapshot, {}, downloadsFolder, [] { return false; });
            state.ResumeTiming();

            auto results = SearchResults::makeEmpty();
            SearchResults::addReplyEntries (results, page1, {});
            results = SearchResults::mergeLocalPass (pass.packs, results, {});
            SearchResults::addReplyEntries (results, page2, {});

            state.PauseTiming();
            results = {};
            pass = {};
            state.ResumeTiming();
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

    /** A search screen over presets in 50 packs, without a service (so only
        the local half runs), and the longest time that the work given to the
        message thread held it. */
    struct ScreenOverPresets
    {
        explicit ScreenOverPresets (int presets)
        {
            API_Adaptor::setServiceConfig (AppConfig());
            processor.presets = makePresets (presets, 50);
            screen = std::make_unique<SearchLayout> (&processor);
            screen->setSize (442, 666);
        }

        template <typename Work>
        void timed (Work&& work)
        {
            const auto before = juce::Time::getMillisecondCounterHiRes();
            work();
            longestMs = std::max (longestMs, juce::Time::getMillisecondCounterHiRes() - before);
        }

        void type (const juce::String& text) { timed ([&] { screen->getSearchBox().setText (text, juce::sendNotification); }); }

        BenchProduct processor;
        std::unique_ptr<SearchLayout> screen;
        double longestMs = 0.0;
    };

    /** Keystrokes into a search screen over 10,000 presets while its worker
        runs passes; the counter is the longest time one keystroke held the
        message thread. */
    void TypingDuringAPass (benchmark::State& state)
    {
        ScreenOverPresets bench ((int) state.range (0));
        int n = 0;
        for (auto _ : state)
        {
            bench.type ("preset " + juce::String (n++ % 10));

            state.PauseTiming();
            for (int i = 0; i < 4; ++i) // hand-overs land in between
                juce::dispatchNextMessageOnSystemQueue (true);
            state.ResumeTiming();
        }

        state.counters["maxStallMs"] = bench.longestMs;
    }

    /** Keystrokes whose passes are let land. "maxStallMs" is the longest time
        the message thread was held, by a keystroke (which lets go of the
        results shown) or by any message up to and with taking over the pass,
        and for 40 ms after it; "openingMs" the same for the search that
        opening the screen starts (whose landing makes every pack's card). */
    void TypingThenAPassLands (benchmark::State& state)
    {
        ScreenOverPresets bench ((int) state.range (0));

        // Until the pass lands, and a while after, as when the user pauses.
        const auto letItLand = [&bench]
        {
            auto landed = 0.0;
            for (;;)
            {
                const auto now = juce::Time::getMillisecondCounterHiRes();
                if (bench.screen->isLocalSearchPending())
                    landed = 0.0;
                else if (landed == 0.0)
                    landed = now;
                else if (now > landed + 40.0)
                    return;

                bench.timed ([] { juce::dispatchNextMessageOnSystemQueue (true); });
                juce::Thread::sleep (1);
            }
        };

        letItLand();
        state.counters["openingMs"] = std::exchange (bench.longestMs, 0.0);

        int n = 0;
        for (auto _ : state)
        {
            bench.type (n++ % 2 == 0 ? "preset" : "preset 1");
            letItLand();
        }

        state.counters["maxStallMs"] = bench.longestMs;
    }
}

BENCHMARK (Baseline_walk)->Name ("LocalSearch/Baseline_walk")->Args ({ 1000, 1 })->Args ({ 10000, 1 })->Args ({ 1000, 50 })->Args ({ 10000, 50 })->Unit (benchmark::kMillisecond);
BENCHMARK (Pass)->Name ("LocalSearch/pass")->Args ({ 1000, 1 })->Args ({ 10000, 1 })->Args ({ 1000, 50 })->Args ({ 10000, 50 })->Unit (benchmark::kMillisecond);
BENCHMARK (Pass)->Name ("Scaling/LocalSearch_50packs")->Args ({ 1000, 50 })->Args ({ 10000, 50 })->Unit (benchmark::kMillisecond);
BENCHMARK (PassOnePack)->Name ("Scaling/LocalSearch_1pack")->Args ({ 1000, 1 })->Args ({ 10000, 1 })->Unit (benchmark::kMillisecond);
BENCHMARK (StorePagesAroundAPass)->Name ("LocalSearch/storePages")->Args ({ 1000, 50 })->Args ({ 10000, 50 })->Unit (benchmark::kMillisecond);

BENCHMARK (Baseline_keystroke)->Name ("SearchTyping/Baseline_labelText")->Arg (10000)->Unit (benchmark::kMicrosecond);
BENCHMARK (TypingDuringAPass)->Name ("SearchTyping/keystroke")->Arg (10000)->Unit (benchmark::kMicrosecond)->Iterations (200);
BENCHMARK (TypingThenAPassLands)->Name ("SearchTyping/passLands")->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (20);

// Last: its quadratic build leaves the heap scattered for the benchmarks that run after it.
BENCHMARK (LiteralDuplicateScan)->Name ("LocalSearch/literalDuplicateScan")->Args ({ 1000, 1 })->Args ({ 10000, 1 })->Args ({ 1000, 50 })->Args ({ 10000, 50 })->Unit (benchmark::kMillisecond)->Iterations (1);
