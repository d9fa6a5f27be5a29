/*
 * Both benchmarks build the same reply text before their timed loops, so only the work on that
 * text is measured. The baseline parses it into a juce::var; the other hands it to one API_Adaptor
 * under a URL, then asks for the result under that same URL and counts the clips. Both report
 * items as clips, so their rates compare directly.
 */
#include "content/API_Adaptor.h"

#include <benchmark/benchmark.h>

// A store search reply of 1,000 clips, as the search screens receive it: the
// reply text stored by the web client and read back as its tree, against
// JUCE's JSON parse of the same text alone.
namespace
{
    // Clip i belongs to pack i % 40, so clip 41 is in "Pack 1" and 1,000 clips share 40 packs.
    juce::String makeSearchReply (int entries)
    {
        juce::MemoryOutputStream out;
        out << R"({"pagination": {"page": 1, "pages": 40}, "clips": [)";

        // The comma goes before each entry but the first, which keeps the array valid JSON for any
        // count, zero included.
        for (int i = 0; i < entries; ++i)
            out << (i > 0 ? "," : "") << R"({"id": )" << i << R"(, "title": "Loop )" << i << R"(", "pack": "Pack )" << (i % 40)
                << R"(", "pack_id": )" << (i % 40) << R"(, "price": 1.5, "owned": false, "bpm": 120, "length": 8.25,)"
                << R"( "producer": "Ana", "preview_link": "https://media.example/clips/loop)" << i << R"(_p.mp3",)"
                << R"( "download_link": "", "tags": ["drums", "dry"]})";

        out << "]}";
        return out.toString();
    }

    void SearchReply_Baseline (benchmark::State& state)
    {
        const auto text = makeSearchReply ((int) state.range (0));

        for (auto _ : state)
        {
            // Made anew in each pass, so freeing the parsed tree is part of the time.
            juce::var parsed;
            benchmark::DoNotOptimize (juce::JSON::parse (text, parsed).wasOk());
        }

        state.SetItemsProcessed (state.iterations() * state.range (0));
    }

    void SearchReply_StoredAndRead (benchmark::State& state)
    {
        const auto text = makeSearchReply ((int) state.range (0));
        const auto url = juce::URL ("https://service.example/api/audioclip/search_audio/").withParameter ("page", "1");
        API_Adaptor client;

        for (auto _ : state)
        {
            client.storeResult (url, text);
            benchmark::DoNotOptimize (client.getResult (url).tree.getChildWithName ("clips").getNumChildren());
        }

        state.SetItemsProcessed (state.iterations() * state.range (0));
    }
}

BENCHMARK (SearchReply_Baseline)->Name ("SearchReply/Baseline_JSONparse")->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (SearchReply_StoredAndRead)->Name ("SearchReply/StoredAndRead")->Arg (1000)->Unit (benchmark::kMillisecond);
