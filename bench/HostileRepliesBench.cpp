#include "MessageThreadStall.h"
#include "content/LibraryManager.h"
#include "core/MySharedData.h"
#include "dsp/FendrilProcessor.h"
#include "editor/MessageWindow.h"
#include "screens/AutoUpdaterUI.h"
#include "screens/NewsList.h"
#include "screens/SearchLayout.h"
#include "support/JsonAtTheCap.h"

#include <atomic>
#include <thread>

// The message thread's longest stall while a reply far past a page lands:
// valid JSON just under the client's reply cap, stored by a thread of its own
// as the client's worker stores it (converted there, then announced), and
// taken in by the screen that asked for it through its usual path: a store
// search page of 150,000 presets, a pack list of 20,000 packs, 3,000 news and
// a version list of 20,000 products. The baseline lands an ordinary page of
// two presets on the search screen the same way. Each case's time is the
// longest a message was held from the reply's arrival until its screen has
// shown it and settled, and "maxStallMs" the longest of all iterations (see
// MessageThreadStall.h); the goal is 50 ms. The first landing of each case
// is reported apart as well ("firstMs"): it pays whatever the process does
// once (the first screen's components, pictures and texts).
namespace
{
    constexpr int iterations = 3;

    /** The stall of each case's first landing, kept beside the longest. */
    struct Landings
    {
        MessageThreadStall& stall;
        double first = -1.0;

        void endIteration (benchmark::State& state)
        {
            if (first < 0.0)
                first = stall.iterationLongestMs();
            stall.endIteration (state);
        }

        void report (benchmark::State& state) const
        {
            stall.report (state);
            state.counters["firstMs"] = juce::jmax (0.0, first);
        }
    };

    /** The notices are kept as texts: a toast on a display without a window
        manager fails in the X server. */
    struct NoticesKept
    {
        NoticesKept()  { setMessageWindowsShown (false); }
        ~NoticesKept() { setMessageWindowsShown (true); }
    };
    constexpr double landTimeoutMs = 120000.0, settleMs = 2500.0;

    const juce::String searchText ("bass");

    std::string presetPage (int count)
    {
        return jsonAtTheCap (R"({"presets": [)", count, [] (int i)
        {
            return R"({"id": )" + std::to_string (100000 + i) + R"(, "name": "Store )" + std::to_string (i) + R"(", "pack": "Far")";
        }, R"(], "pagination": {"page": 1, "pages": 1}})");
    }

    /** Stores the reply in the client from a thread of its own and announces
        it, while the message thread dispatches and is timed; then waits for
        the screen to show it, and dispatches for a while longer. */
    template <typename Shown>
    void land (benchmark::State& state, MessageThreadStall& stall, API_Adaptor& client, const juce::URL& url,
               const std::string& json, Shown&& shown)
    {
        std::atomic<bool> stored { false };
        std::thread worker ([&]
        {
            client.storeResult (url, juce::String::fromUTF8 (json.data(), (int) json.size()));
            client.sendChangeMessage();
            stored = true;
        });

        const auto landed = stall.pumpUntil ([&] { return stored.load() && shown(); }, landTimeoutMs, settleMs);
        worker.join();

        if (! landed)
            state.SkipWithError ("the screen never showed the reply");
    }

    /** The search screen of the product, its store search under way. */
    struct SearchScreen
    {
        SearchScreen()
        {
            API_Adaptor::setServiceConfig (AppConfig());
            stall.pumpUntil ([this] { return ! processor.isBusy(); }, 20000.0);
            screen.setSize (442, 666);
            client().searchQuery.text = searchText;
            stall.pumpFor (200.0);
        }

        API_Adaptor& client() { return processor.getSharedData().getLibraryManager()->webClient; }

        juce::URL url() const { return API_Adaptor::endpoint ("presets/get_presets/").withParameter ("search", searchText); }

        void run (benchmark::State& state, const std::string& json)
        {
            stall.reset();
            Landings landings { stall };
            for (auto _ : state)
            {
                showMessageWindow ("before");
                MessageThreadStall().pumpFor (50.0); // what came before, not counted
                land (state, stall, client(), url(), json, [this] { return getLastMessageWindowText() != "before"; });
                landings.endIteration (state);
            }

            landings.report (state);
        }

        NoticesKept notices;
        FendrilProcessor processor;
        MessageThreadStall stall;
        SearchLayout screen { &processor };
    };

    void Baseline_pageOfPresets (benchmark::State& state)
    {
        SearchScreen search;
        const std::string json (R"({"presets": [{"id": 11, "name": "Warm Pad", "pack": "Core"}, {"id": 12, "name": "Night Sweep", "pack": "Core"}]})");

        search.stall.reset();
        Landings landings { search.stall };
        for (auto _ : state)
        {
            MessageThreadStall().pumpFor (50.0);
            land (state, search.stall, search.client(), search.url(), json, [] { return true; });
            landings.endIteration (state);
        }

        landings.report (state);
    }

    void StorePageOf150000Presets (benchmark::State& state)
    {
        SearchScreen search;
        search.run (state, presetPage (150000));
    }

    void PackListOf20000Packs (benchmark::State& state)
    {
        NoticesKept notices;
        API_Adaptor::setServiceConfig (AppConfig());
        MessageThreadStall stall;
        juce::SharedResourcePointer<MySharedData> shared;
        auto& library = *shared->getLibraryManager();
        stall.pumpUntil ([&] { return library.isLoaded(); }, 20000.0, 200.0);

        const auto json = jsonAtTheCap (R"({"packs": [)", 20000,
            [] (int i) { return R"({"id": )" + std::to_string (1 + i) + R"(, "name": "Pack )" + std::to_string (i) + "\""; }, "]}");
        const auto url = API_Adaptor::endpoint ("presets/list_packs/").withParameter ("product", "Fendril");

        stall.reset();
        Landings landings { stall };
        for (auto _ : state)
        {
            showMessageWindow ("before");
            MessageThreadStall().pumpFor (50.0);
            land (state, stall, library.webClient, url, json, [] { return getLastMessageWindowText() != "before"; });
            landings.endIteration (state);
        }

        landings.report (state);
    }

    void NewsOf3000Entries (benchmark::State& state)
    {
        // The page takes only replies of its service: one on the loopback
        // that nothing answers, so that its own request fails at once. The
        // shared data is held throughout: made anew, it reads the
        // configuration from the maker folder again.
        NoticesKept notices;
        juce::SharedResourcePointer<MySharedData> shared;
        AppConfig config;
        config.serviceBaseUrl = "http://127.0.0.1:1/api/";
        API_Adaptor::setServiceConfig (config);
        MessageThreadStall stall;
        const auto json = jsonAtTheCap ("[", 3000, [] (int i)
        {
            return R"({"headline": "News )" + std::to_string (i) + R"(", "body": "B")";
        }, "]");

        Landings landings { stall };
        for (auto _ : state)
        {
            // As the account window shows it: in a viewport of the page's width.
            juce::Viewport viewport;
            viewport.setBounds (0, 0, 380, 382);
            NewsList page;
            page.setSize (380, 382);
            viewport.setViewedComponent (&page, false);
            MessageThreadStall().pumpUntil ([&] { return page.getClient().getNumResults() > 0; }, 20000.0, 50.0);

            land (state, stall, page.getClient(), API_Adaptor::endpoint (NewsList::newsEndpoint), json,
                  [&] { return page.getNumEntries() > 0; });

            // Scrolled to the end, as a user would.
            stall.act ([&] { viewport.setViewPosition (0, page.getHeight()); });
            stall.pumpFor (200.0);
            landings.endIteration (state);
        }

        landings.report (state);
        API_Adaptor::setServiceConfig (AppConfig());
    }

    void UpdaterOf20000Rows (benchmark::State& state)
    {
        NoticesKept notices;
        API_Adaptor::setServiceConfig (AppConfig());
        MessageThreadStall stall;
        const auto json = jsonAtTheCap ("[", 20000, [] (int i)
        {
            return R"({"product": "BV Product )" + std::to_string (i) + R"(", "version": 1, "download": "https://service.example/media/p)"
                   + std::to_string (i) + R"(.deb")";
        }, "]");

        Landings landings { stall };
        for (auto _ : state)
        {
            AutoUpdaterUI panel (nullptr, juce::ValueTree ("userData"));
            MessageThreadStall().pumpFor (50.0);

            land (state, stall, panel.getWebClient(), API_Adaptor::endpoint ("updates/get_all_current_versions/"), json,
                  [&] { return panel.getRowButton (AutoUpdaterUI::maxRows - 1) != nullptr; });
            landings.endIteration (state);
        }

        landings.report (state);
    }
}

BENCHMARK (Baseline_pageOfPresets)->Name ("HostileReplies/Baseline_pageOfPresets")
    ->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (iterations);
BENCHMARK (StorePageOf150000Presets)->Name ("HostileReplies/StorePageOf150000Presets")
    ->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (iterations);
BENCHMARK (PackListOf20000Packs)->Name ("HostileReplies/PackListOf20000Packs")
    ->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (iterations);
BENCHMARK (NewsOf3000Entries)->Name ("HostileReplies/NewsOf3000Entries")
    ->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (iterations);
BENCHMARK (UpdaterOf20000Rows)->Name ("HostileReplies/UpdaterOf20000Rows")
    ->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (iterations);
