#include "content/JsonToJuceReader.h"

#include <benchmark/benchmark.h>

// Converting a large store reply into a value tree, against JUCE's JSON parse
// of the same text alone (the conversion's first step).
namespace
{
    juce::String makeReply (int entries)
    {
        juce::MemoryOutputStream out;
        out << R"({"pagination": {"page": 1, "pages": 100}, "presets": [)";

        for (int i = 0; i < entries; ++i)
            out << (i > 0 ? "," : "") << R"({"id": )" << i << R"(, "preset_name": "Preset )" << i
                << R"(", "pack": "Pack )" << (i % 50) << R"(", "price": 1.5, "owned": false, "user_id": )" << (i * 7) << "}";

        out << "]}";
        return out.toString();
    }

    void JsonParse_Baseline (benchmark::State& state)
    {
        const auto text = makeReply ((int) state.range (0));

        for (auto _ : state)
        {
            juce::var parsed;
            benchmark::DoNotOptimize (juce::JSON::parse (text, parsed).wasOk());
        }

        state.SetItemsProcessed (state.iterations() * state.range (0));
    }

    void JsonToJuceReader_Parse (benchmark::State& state)
    {
        const auto text = makeReply ((int) state.range (0));

        for (auto _ : state)
        {
            juce::ValueTree tree ("response");
            benchmark::DoNotOptimize (JsonToJuceReader().parse (text, tree));
        }

        state.SetItemsProcessed (state.iterations() * state.range (0));
    }
}

BENCHMARK (JsonParse_Baseline)->Name ("JsonReply/Baseline_JSONparse")->Arg (10000)->Unit (benchmark::kMillisecond);
BENCHMARK (JsonToJuceReader_Parse)->Name ("JsonReply/JsonToJuceReader")->Arg (10000)->Unit (benchmark::kMillisecond);
