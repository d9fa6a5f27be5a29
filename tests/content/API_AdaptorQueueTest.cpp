/*
 * Looks into the worker's queue and the list of stored replies: what gets in, in which order it
 * leaves and when it is dropped. Some tests hold the worker inside a slow post, so that the queue
 * stands still while it is inspected or the client is stopped. Others put replies in by hand and
 * need no server. Stored replies are found by path alone but removed by their full address, a
 * difference several expectations rest on.
 */
#include "content/WebClientFixture.h"

#include "content/API_Adaptor_Deleting.h"

TEST_F (WebClientTest, DuplicatesAreDroppedAndTheQueueIsWorkedOffInOrder)
{
    fake.script ("slow/", FakeService::Reply::json ("{}", 300));

    API_Adaptor client;
    client.request (API_Adaptor::endpoint ("slow/"), false);
    // The slow request must have left the queue before the pages are added, or the size checked
    // below would include it.
    ASSERT_TRUE (waitForRequests (1)) << "the worker is inside the slow post now";

    const auto page = [] (int n) { return API_Adaptor::endpoint ("presets/get_presets/").withParameter ("page", juce::String (n)); };
    client.request (page (1), false);
    client.request (page (1), false);
    client.request (page (2), false);
    // Has to be read within the 300 ms the service holds its answer, as the worker takes up the
    // pages after that.
    EXPECT_EQ (client.requests.size(), 2) << "page 1 once, page 2 once";

    ASSERT_TRUE (waitForRequests (3));
    const auto seen = fake.requests();
    EXPECT_EQ (seen[0].path, "slow/");
    EXPECT_EQ (seen[1].field ("page"), "1");
    EXPECT_EQ (seen[2].field ("page"), "2");

    // Leaves time for a duplicate to arrive and for the last reply to be stored.
    pumpMessages (250);
    EXPECT_EQ (fake.count(), 3u);
    EXPECT_EQ (client.getResult (page (1)).url.toString (true), page (2).toString (true))
        << "one stored reply per path: page 2 replaced page 1";
}

TEST_F (WebClientTest, OneStoredReplyPerPath)
{
    API_Adaptor client;
    const auto page1 = API_Adaptor::endpoint ("presets/get_presets/").withParameter ("page", "1");
    const auto page2 = API_Adaptor::endpoint ("presets/get_presets/").withParameter ("page", "2");

    client.storeResult (page1, R"({"page": 1})");
    client.storeResult (API_Adaptor::endpoint ("pack/search/"), "{}");
    client.storeResult (page2, R"({"page": 2})");
    // Three replies went in, but page 2 took the place of page 1, which has the same path.
    ASSERT_EQ (client.getNumResults(), 2);

    EXPECT_EQ ((int) client.getResult (page1).tree["page"], 2) << "found by path, the newest reply";

    // Carries the address of page 1 while the stored reply has that of page 2, so the removal must
    // find nothing.
    const API_Adaptor::Result stale { {}, juce::ValueTree ("response"), 0, page1 };
    client.removeResult (stale);
    EXPECT_EQ (client.getNumResults(), 2) << "removal compares the parameters too";

    client.removeResult (client.getResult (page2));
    EXPECT_EQ (client.getNumResults(), 1);
    EXPECT_EQ (client.getResult (page1).timeMs, 0u);

    const API_Adaptor::ResultList copy (client.results);
    EXPECT_EQ (API_Adaptor::getResultAt (copy, 0).url.toString (false), API_Adaptor::endpoint ("pack/search/").toString (false));
    // An index past the end or below zero gives an empty result with timeMs 0 and a tree of type
    // "response", so callers can read it without checking the index.
    EXPECT_EQ (API_Adaptor::getResultAtLocked (copy, 5).timeMs, 0u);
    EXPECT_EQ (API_Adaptor::getResultAt (copy, -1).tree.getType().toString(), "response");
}

TEST_F (WebClientTest, RepliesOlderThan5000msArePurged)
{
    struct Case
    {
        juce::uint32 now, stored;
        bool kept;
    };

    // A reply is kept up to and including an age of 5000 ms. In the wrapped rows the stored time
    // is the larger number: 100 minus (0xffffffff - 899) is 1000 in 32-bit arithmetic, where a
    // plain comparison of the two would go wrong.
    const Case cases[] = {
        { 100000, 100000, true },
        { 100000, 95000, true },                  // exactly 5000 ms old
        { 100000, 94999, false },                 // 5001 ms old
        { 100, 0xffffffffu - 899, true },         // 1000 ms old across the counter's wrap
        { 100, 0xffffffffu - 5899, false },       // 6000 ms old across the wrap
    };

    for (const auto& c : cases)
    {
        API_Adaptor client;
        client.storeResult (API_Adaptor::endpoint ("x/"), "{}");
        // Replaces the time that storeResult set; with now passed in as well, the test needs no
        // waiting.
        client.results.getReference (0).timeMs = c.stored;
        client.purgeOldResults (c.now);
        EXPECT_EQ (client.getNumResults() == 1, c.kept) << c.now << " " << c.stored;
    }
}

TEST_F (WebClientTest, StoppingDuringAPostDropsItsReplyWithoutWaiting)
{
    fake.script ("slow/", FakeService::Reply::json (R"({"late": true})", 5000));

    // Stopping comes first: the count of one slow request at the end of that round would be two
    // after the other.
    for (const bool destroy : { false, true })
    {
        SCOPED_TRACE (destroy ? "destroying the client" : "stopping the worker");
        const auto before = fake.count();

        auto client = std::make_unique<API_Adaptor>();
        ChangeCounter changes (*client);
        client->request (API_Adaptor::endpoint ("slow/"), false);
        ASSERT_TRUE (waitForRequests (before + 1));

        const auto start = juce::Time::getMillisecondCounter();
        if (destroy)
            client.reset();
        else
            client->stopWorker (10000);

        // The service answers after 5000 ms and stopWorker may take 10000, so staying below 2000
        // is possible only if the post is cut short.
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2000u) << "the post is cancelled, not waited out";
        pumpMessages (200);
        EXPECT_EQ (changes.count, 0);

        if (! destroy)
        {
            EXPECT_EQ (client->getNumResults(), 0);

            // The next request starts the worker again; the dropped one is not resent.
            client->request (API_Adaptor::endpoint ("after/"), false);
            ASSERT_TRUE (waitForResult (*client, API_Adaptor::endpoint ("after/")));
            EXPECT_EQ (fake.requestsTo ("slow/").size(), 1u);
        }
    }
}

TEST_F (WebClientTest, SelfDeletingClientSendsOneRequestAndGoes)
{
    // The client deletes itself, so the test holds no owner and must not touch the pointer after
    // the wait below. The weak reference turns null when the object goes.
    auto* client = new API_Adaptor_Deleting();
    juce::WeakReference<API_Adaptor> alive (client);

    client->request (API_Adaptor::endpoint ("first/"), false);
    client->request (API_Adaptor::endpoint ("second/"), false);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return alive.get() == nullptr; }, 5000));
    // Time for the second request to show up, had it been sent after all.
    pumpMessages (250);
    ASSERT_EQ (fake.count(), 1u);
    EXPECT_EQ (fake.requests()[0].path, "first/");
}
