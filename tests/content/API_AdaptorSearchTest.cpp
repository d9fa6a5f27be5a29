/*
 * Checks how searches become requests, and how the client keeps its current search, its queue and
 * its stored results in step. One table runs each kind of search and compares the request sent and
 * the search left as current. The other tests deal with timing: equal searches waiting in the
 * queue, a pack listing that overtakes a reply still on its way, and listings that race the worker
 * thread. They use delayed or held replies to get the overlap they need, so the order of their
 * calls matters.
 */
#include "content/WebClientFixture.h"

#include <functional>

namespace
{
    // Leaves the other members at their defaults, which the table relies on: page 1, one page and
    // pack -1, so query (0, "kick") is described as "1/1/-1/0/kick".
    SearchQuery query (int searchType, const juce::String& text = {})
    {
        SearchQuery q;
        q.searchType = searchType;
        q.text = text;
        q.product = "Fendril";
        return q;
    }

    /** The parts of the current search a row checks: page/pages/pack/type/text. */
    std::string describe (const SearchQuery& q)
    {
        // Product, tempos, artist and the other filters are left out, so a row checks those
        // through the fields of its request.
        return (juce::String (q.page) + "/" + juce::String (q.numPages) + "/" + juce::String (q.packId) + "/"
                + juce::String (q.searchType) + "/" + q.text).toStdString();
    }
}

TEST_F (WebClientTest, StoreSearchRequests)
{
    // The fields of a clip search without filters, shared by rows that expect nothing more; a
    // signed-in user adds "email" at the end.
    const Names clipSearchFields { "search", "searchPlatform", "page" };

    struct Row
    {
        const char* name;
        bool signedIn;
        std::function<void (API_Adaptor&)> act;
        RequestShape request;     ///< path empty: nothing may be sent
        // In the form describe() gives, read right after the call and before any reply is waited
        // for.
        std::string currentSearch;
    };

    // Some rows differ in one detail to fix a rule. Tempos 60 and 84 are dropped from a clip
    // search but sent by a pack search. A clip search with no page count sends no "page". Listing
    // a pack sends the page asked for, 2 in the clip row, but leaves the current search at page 0
    // with its text cleared, hence "0/1/7/0/". nextPage moves on only while the page is below the
    // count: page 1 of 3 becomes 2, while 3 of 3 and 1 of 0 stay and send nothing.
    const Row rows[] = {
        { "clip search, signed out: no e-mail field",
          false, [] (API_Adaptor& c) { c.runSearch (query (0, "kick")); },
          { "POST", "audioclip/search_audio/", clipSearchFields,
            { { "search", "kick" }, { "searchPlatform", "BV Fendril" }, { "page", "1" } } },
          "1/1/-1/0/kick" },

        { "clip search with every filter, signed in",
          true,
          [] (API_Adaptor& c)
          {
              auto q = query (0, "loop");
              // Tempos are sent without needless decimals, so 92.5f reads "92.5" and 120.0f reads
              // "120". With both an artist id and a name set, the id is sent: "12", not "Ana".
              q.bpmLow = 92.5f; q.bpmHigh = 120.0f; q.artistId = 12; q.artistName = "Ana"; q.type = "drums"; q.genre = "house";
              c.runSearch (q);
          },
          { "POST", "audioclip/search_audio/",
            { "search", "searchPlatform", "page", "bpm_low", "bpm_high", "artist", "type", "genre", "email" },
            { { "bpm_low", "92.5" }, { "bpm_high", "120" }, { "artist", "12" }, { "type", "drums" }, { "genre", "house" }, { "email", "ana@example.com" } } },
          "1/1/-1/0/loop" },

        { "clip search: tempos under the thresholds are left out, the artist goes by name",
          false,
          [] (API_Adaptor& c) { auto q = query (0); q.bpmLow = 60.0f; q.bpmHigh = 84.0f; q.artistName = "Ana"; q.numPages = 0; c.runSearch (q); },
          { "POST", "audioclip/search_audio/", { "search", "searchPlatform", "artist" }, { { "search", "" }, { "artist", "Ana" } } },
          "1/0/-1/0/" },

        { "clip search of a pack turns into the pack listing",
          true, [] (API_Adaptor& c) { auto q = query (0, "ignored"); q.packId = 7; q.page = 2; c.runSearch (q); },
          { "POST", "audioclip/search_audio/", { "pack", "search", "searchPlatform", "page", "email" },
            { { "pack", "7" }, { "search", "" }, { "page", "2" }, { "email", "ana@example.com" } } },
          "0/1/7/0/" },

        { "pack search: any tempo",
          true, [] (API_Adaptor& c) { auto q = query (1, "kit"); q.bpmLow = 60.0f; q.bpmHigh = 84.0f; c.runSearch (q); },
          { "POST", "pack/search/", { "search", "searchPlatform", "page", "bpm_low", "bpm_high", "email" },
            { { "bpm_low", "60" }, { "bpm_high", "84" }, { "email", "ana@example.com" } } },
          "1/1/-1/1/kit" },

        { "preset search: no \"email\", the account as \"user_email\" second, also empty",
          false, [] (API_Adaptor& c) { c.runSearch (query (2)); },
          { "POST", "presets/get_presets/", { "product_name", "user_email", "page" },
            { { "product_name", "Fendril" }, { "user_email", "" }, { "page", "1" } } },
          "1/1/-1/2/" },

        { "preset search with text, pack and owned-only",
          true, [] (API_Adaptor& c) { auto q = query (2, "pad"); q.packId = 4; q.ownedOnly = true; q.page = 2; q.numPages = 3; c.runSearch (q); },
          { "POST", "presets/get_presets/", { "product_name", "user_email", "page", "pack_id", "search", "owned_only" },
            { { "user_email", "ana@example.com" }, { "page", "2" }, { "pack_id", "4" }, { "search", "pad" }, { "owned_only", "1" } } },
          "2/3/4/2/pad" },

        { "preset pack search",
          true, [] (API_Adaptor& c) { c.runSearch (query (3)); },
          { "POST", "presets/search_packs/", { "search", "product_name", "page", "email" },
            { { "search", "" }, { "product_name", "Fendril" }, { "email", "ana@example.com" } } },
          "1/1/-1/3/" },

        { "an unknown search type sends nothing but becomes current",
          true, [] (API_Adaptor& c) { c.runSearch (query (5, "x")); }, {}, "1/1/-1/5/x" },

        { "next page",
          false, [] (API_Adaptor& c) { c.searchQuery = query (2); c.searchQuery.numPages = 3; c.nextPage(); },
          { "POST", "presets/get_presets/", { "product_name", "user_email", "page" }, { { "page", "2" } } },
          "2/3/-1/2/" },

        { "no next page after the last one",
          false, [] (API_Adaptor& c) { c.searchQuery = query (2); c.searchQuery.page = 3; c.searchQuery.numPages = 3; c.nextPage(); }, {}, "3/3/-1/2/" },

        { "no next page without a page count",
          false, [] (API_Adaptor& c) { c.searchQuery = query (2); c.searchQuery.numPages = 0; c.nextPage(); }, {}, "1/0/-1/2/" },

        { "clips of a pack, signed out",
          false, [] (API_Adaptor& c) { c.searchQuery = query (2, "old"); c.searchAudioInPack (9, 1); },
          { "POST", "audioclip/search_audio/", { "pack", "search", "searchPlatform", "page" }, { { "pack", "9" }, { "page", "1" } } },
          "0/1/9/0/" },

        { "presets of a pack",
          true, [] (API_Adaptor& c) { c.searchQuery = query (0, "old"); c.requestPresetsOfPack (4); },
          { "POST", "presets/get_presets/", { "pack_id", "search", "page", "user_email" },
            { { "pack_id", "4" }, { "search", "" }, { "page", "1" }, { "user_email", "ana@example.com" } } },
          "0/1/4/2/" },

        { "paging through a pack's presets sends \"pack_id\" with the next page",
          false, [] (API_Adaptor& c) { c.searchQuery = query (2); c.searchQuery.packId = 4; c.searchQuery.numPages = 2; c.nextPage(); },
          { "POST", "presets/get_presets/", { "product_name", "user_email", "page", "pack_id" }, { { "page", "2" }, { "pack_id", "4" } } },
          "2/2/4/2/" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Set for each row, because the user tree is shared by the clients and would otherwise
        // carry over from the row before.
        if (row.signedIn)
            signIn();
        else
            API_Adaptor::setUserTree (juce::ValueTree ("userData"));

        // Rows share one fake service and many share a path, so both counts are taken before
        // acting: the total shows that nothing was sent, the count for the path tells this row's
        // request from earlier ones.
        const auto before = fake.count();
        const auto pathBefore = fake.requestsTo (row.request.path).size();
        API_Adaptor client;
        ChangeCounter changes (client);

        row.act (client);
        EXPECT_EQ (describe (client.searchQuery), row.currentSearch);

        if (row.request.path.empty())
        {
            // That nothing is sent can only be seen by waiting, as a queued request would go out a
            // little later.
            pumpMessages (200);
            EXPECT_EQ (fake.count(), before) << "nothing sent";
            continue;
        }

        expectShape (nextRequestTo (row.request.path, pathBefore), row.request);

        // The reply arrives among the stored results, under the endpoint, and is announced.
        const auto endpoint = API_Adaptor::endpoint (row.request.path);
        ASSERT_TRUE (waitForResult (client, endpoint));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return changes.count > 0; }, 2000));
        // The page count in the fake's stock reply; finding it shows that the reply was parsed
        // into the tree and not just kept as text.
        EXPECT_EQ ((int) client.getResult (endpoint).tree.getChildWithName ("pagination")["pages"], 3);
    }
}

TEST_F (WebClientTest, TheSameSearchTwiceWhileItWaitsIsSentOnce)
{
    // The delay holds the worker long enough for the three searches below to be waiting in the
    // queue together.
    fake.script ("slow/", FakeService::Reply::json ("{}", 300));

    API_Adaptor client;
    client.request (API_Adaptor::endpoint ("slow/"), false); // keeps the worker busy
    client.runSearch (query (2, "pad"));
    client.runSearch (query (2, "pad"));
    // Differs from the others in its page alone, which is enough to make it a separate request.
    auto second = query (2, "pad");
    second.page = 2;
    client.runSearch (second);

    ASSERT_TRUE (waitForRequests (3));
    // Three requests are what is expected: the slow one, page 1 and page 2. The extra time would
    // let a fourth, from the repeated search, show up.
    pumpMessages (300);
    EXPECT_EQ (fake.count(), 3u);
    const auto searches = fake.requestsTo ("presets/get_presets/");
    ASSERT_EQ (searches.size(), 2u);
    EXPECT_EQ (searches[0].field ("page"), "1");
    EXPECT_EQ (searches[1].field ("page"), "2");
}

TEST_F (WebClientTest, PackListingsSignalTheWorkerThreadAndItDropsTheStaleReply)
{
    auto held = FakeService::Reply::json (R"({"stale": true})");
    // The reply stays back until fake.release(), so the worker is certainly still waiting for it
    // when the listing starts.
    held.held = true;
    fake.script ("presets/search_packs/", held);

    API_Adaptor client;
    ChangeCounter changes (client);
    client.runSearch (query (3, "old"));
    // Waits until the search has reached the service. Without this the listing could come first,
    // and there would be no reply under way to abandon.
    ASSERT_FALSE (nextRequestTo ("presets/search_packs/", 0).path.empty());

    // The listing returns at once, without waiting for the worker.
    const auto start = juce::Time::getMillisecondCounter();
    client.requestPresetsOfPack (4);
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);

    const auto listing = API_Adaptor::endpoint ("presets/get_presets/");
    ASSERT_TRUE (waitForResult (client, listing));
    // The pack id is the first parameter of a listing, so this shows that the stored reply belongs
    // to pack 4.
    EXPECT_EQ (client.getResult (listing).url.getParameterValues()[0], "4");

    // Released only once the listing is stored, so the old reply comes last and would have every
    // chance to be kept.
    fake.release();
    pumpMessages (200);
    EXPECT_EQ (client.getResult (API_Adaptor::endpoint ("presets/search_packs/")).timeMs, 0u) << "the abandoned reply is never stored";
    EXPECT_EQ (fake.requestsTo ("presets/search_packs/").size(), 1u) << "nor sent again";
}

TEST_F (WebClientTest, ListingsRacingTheWorkerThreadKeepOnlyTheNewestReply)
{
    // The short delay makes replies come in while the loop below is already starting the next
    // listing.
    fake.script ("audioclip/search_audio/", FakeService::Reply::json (R"({"clips": []})", 5));

    API_Adaptor client;
    constexpr int rounds = 12;

    for (int i = 1; i <= rounds; ++i)
    {
        client.searchAudioInPack (i, 1);
        client.searchPacks (query (1, "kit " + juce::String (i)));
        // Pumps for 1, 2 or 0 ms in turn, so that the calls meet the worker at different points of
        // its work.
        pumpMessages (i % 3);
    }

    // After the race the client still works, and what it keeps is the newest listing.
    client.searchAudioInPack (99, 1);
    const auto clips = API_Adaptor::endpoint ("audioclip/search_audio/");
    // Results for this path may still come from the loop, so it waits for pack 99, an id the loop
    // never uses. Before anything is stored the parameter list is empty, and index 0 of an empty
    // StringArray gives an empty text, so the test just goes on waiting.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return client.getResult (clips).url.getParameterValues()[0] == "99"; }, 10000));
    EXPECT_EQ (client.searchQuery.packId, 99);
}
