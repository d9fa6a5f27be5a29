#include "content/JsonToJuceReader.h"

#include <benchmark/benchmark.h>

// Converting a reply into a value tree, against JUCE's JSON parse of the same
// text alone (the work any conversion has to do at least once). Three shapes:
// a store reply (an array of small objects), one array of plain numbers and
// one object with as many keys; the conversion must stay linear in the size
// of the text for each.
namespace
{
    juce::String makeStoreReply (int entries)
    {
        juce::MemoryOutputStream out;
        out << R"({"pagination": {"page": 1, "pages": 100}, "presets": [)";

        for (int i = 0; i < entries; ++i)
            out << (i > 0 ? "," : "") << R"({"id": )" << i << R"(, "preset_name": "Preset )" << i
                << R"(", "pack": "Pack )" << (i % 50) << R"(", "price": 1.5, "owned": false, "user_id": )" << (i * 7) << "}";

        out << "]}";
        return out.toString();
    }

    juce::String makeNumberArray (int entries)
    {
        juce::MemoryOutputStream out;
        out << "[";
        for (int i = 0; i < entries; ++i)
            out << (i > 0 ? "," : "") << i;
        out << "]";
        return out.toString();
    }

    juce::String makeWideObject (int entries)
    {
        juce::MemoryOutputStream out;
        out << "{";
        for (int i = 0; i < entries; ++i)
            out << (i > 0 ? "," : "") << "\"key" << i << "\": " << i;
        out << "}";
        return out.toString();
    }

    template <juce::String (*makeText) (int)>
    void Baseline (benchmark::State& state)
    {
        const auto text = makeText ((int) state.range (0));

        for (auto _ : state)
        {
            juce::var parsed;
            benchmark::DoNotOptimize (juce::JSON::parse (text, parsed).wasOk());
        }

        state.SetItemsProcessed (state.iterations() * state.range (0));
    }

    template <juce::String (*makeText) (int)>
    void Convert (benchmark::State& state)
    {
        const auto text = makeText ((int) state.range (0));

        // As the web client converts every reply: into a new "response" tree.
        for (auto _ : state)
            benchmark::DoNotOptimize (JsonToJuceReader::convert (text, "response").isValid());

        state.SetItemsProcessed (state.iterations() * state.range (0));
    }
}

BENCHMARK (Baseline<makeStoreReply>)->Name ("JsonReply/Baseline_JSONparse")->Arg (10000)->Unit (benchmark::kMillisecond);
BENCHMARK (Convert<makeStoreReply>)->Name ("JsonReply/JsonToJuceReader")->Arg (10000)->Unit (benchmark::kMillisecond);

BENCHMARK (Baseline<makeNumberArray>)->Name ("JsonArray/Baseline_JSONparse")->Arg (10000)->Arg (80000)->Unit (benchmark::kMillisecond);
BENCHMARK (Convert<makeNumberArray>)->Name ("JsonArray/JsonToJuceReader")->Arg (10000)->Arg (80000)->Unit (benchmark::kMillisecond);

BENCHMARK (Baseline<makeWideObject>)->Name ("JsonObject/Baseline_JSONparse")->Arg (10000)->Arg (80000)->Unit (benchmark::kMillisecond);
BENCHMARK (Convert<makeWideObject>)->Name ("JsonObject/JsonToJuceReader")->Arg (10000)->Arg (80000)->Unit (benchmark::kMillisecond);

// Time against size: an exponent near 1 is linear, near 2 quadratic.
BENCHMARK (Convert<makeNumberArray>)->Name ("Scaling/JsonArray")->Arg (20000)->Arg (40000)->Arg (80000)->Unit (benchmark::kMillisecond);
BENCHMARK (Convert<makeWideObject>)->Name ("Scaling/JsonObject")->Arg (20000)->Arg (40000)->Arg (80000)->Unit (benchmark::kMillisecond);
