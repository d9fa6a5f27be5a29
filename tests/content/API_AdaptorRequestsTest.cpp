/*
 * Checks the client's requests from both ends: what reaches the fake service, and what the client
 * stores and announces when a reply, a broken reply or no reply comes back. Most tests are tables
 * whose rows each get a client of their own, while the fake service keeps its record of requests
 * for the whole test. Blocking requests hand back their result directly; for queued ones the test
 * has to pump messages before it looks. The last test checks the fake itself, since the others
 * rely on its stock replies.
 */
#include "content/WebClientFixture.h"

#include "core/MySharedData.h"
#include "support/TestProcessor.h"

#include <functional>

TEST_F (WebClientTest, RequestShapesOfEveryOperation)
{
    struct Shape
    {
        const char* operation;
        std::function<void (API_Adaptor&)> act;
        const char* method;
        const char* path;
        // The complete list of names in the order sent, while values may cover just some of them.
        // A field added to a request therefore fails its row even if no value is listed for it.
        Names fields;
        Values values;
    };

    // Without a signed-in user the two reports differ: the crash report sends this placeholder as
    // "user_email", the usage report sends an empty text.
    const auto placeholder = AppConfig::defaultPlaceholderEmail().toStdString();
    const auto version = "8.28";

    // The expected values also fix some conversions. "BV Fendril" goes out as the product
    // "Fendril", and a plug-in passed in gives its own name, "Test". That plug-in lives no longer
    // than its lambda, so its name has to be read during the call. The file download is asked for
    // with "%20" in its address and is recorded with a plain space.
    const Shape shapes[] = {
        { "queued request",
          [] (API_Adaptor& c) { c.request (API_Adaptor::endpoint ("presets/get_presets/").withParameter ("search_type", "2").withParameter ("page", "1"), false); },
          "POST", "presets/get_presets/", { "search_type", "page" }, { { "page", "1" } } },

        { "blocking request",
          [] (API_Adaptor& c) { c.request (API_Adaptor::endpoint ("pack/search/").withParameter ("name", "Lo Fi & Co"), true); },
          "POST", "pack/search/", { "name" }, { { "name", "Lo Fi & Co" } } },

        { "usage report",
          [] (API_Adaptor& c) { c.startSession(); },
          "POST", "usage/start_session/", { "user_email", "product_name", "version", "OS", "host", "region" },
          { { "user_email", "" }, { "product_name", "Fendril" }, { "version", version } } },

        { "error report",
          [] (API_Adaptor&) { API_Adaptor::sendErrorEmail ("Update failed", "disk full"); },
          "POST", "send_error_email/", { "subject", "message" }, { { "subject", "Update failed" }, { "message", "disk full" } } },

        { "crash report (multipart, the log last)",
          [this] (API_Adaptor&)
          {
              // The log must exist before the reporter is constructed. The client made by the loop
              // comes too early to find it, so this row creates a second one and keeps it alive
              // until the upload has arrived.
              MySharedData::getCrashLogFile().replaceWithText ("frame 0\r\nframe 1");
              API_Adaptor reporter; // finds the log when constructed
              pumpMessagesUntil ([this] { return ! fake.requestsTo ("crashlogs/report_crash/").empty(); }, 5000);
          },
          "POST", "crashlogs/report_crash/", { "product_name", "version", "OS", "user_email", "crash_file" },
          { { "user_email", placeholder }, { "crash_file", "frame 0\r\nframe 1" } } },

        { "preset download",
          [] (API_Adaptor& c) { c.downloadPreset ("Warm Pad", "BV Fendril"); },
          "GET", "presets/download_preset/", { "preset_name", "product_name" }, { { "preset_name", "Warm Pad" }, { "product_name", "Fendril" } } },

        { "preset download for a plug-in",
          [] (API_Adaptor& c) { TestProcessor plugin; c.downloadPresetFor ("Cold Pad", &plugin); },
          "GET", "presets/download_preset/", { "preset_name", "product_name" }, { { "preset_name", "Cold Pad" }, { "product_name", "Test" } } },

        { "file download",
          [this] (API_Adaptor& c) { c.downloadFile (at ("media/clip%20one.wav")); },
          "GET", "media/clip one.wav", {}, {} },
    };

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.operation);
        // The two preset downloads share a path. For the second one this is 1, so the wait below
        // ends at the second request and not at once on the first.
        const auto before = fake.requestsTo (shape.path).size();

        {
            API_Adaptor client;
            shape.act (client);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return fake.requestsTo (shape.path).size() > before; }, 5000));
            // A request is recorded before its reply has been dealt with, so a download may still
            // be running here; it gets time to end before the client is destroyed.
            pumpMessagesUntil ([&] { return ! client.isDownloading(); }, 5000);
        }

        // The newest request on the path, which is this row's because the count has just grown.
        const auto seen = fake.requestsTo (shape.path).back();
        EXPECT_EQ (seen.method, shape.method);
        EXPECT_EQ (seen.fieldNames(), shape.fields);
        for (const auto& [name, value] : shape.values)
            EXPECT_EQ (seen.field (name), value) << name;
    }

    const auto crash = fake.requestsTo ("crashlogs/report_crash/").back();
    EXPECT_TRUE (crash.fields.back().isFile);
    EXPECT_EQ (crash.fields.back().fileName, "crashLog");
    EXPECT_EQ (fake.requestsTo ("usage/start_session/").back().field ("OS"),
               (juce::SystemStats::getOperatingSystemName() + " (64)").toStdString());
}

TEST_F (WebClientTest, RepliesAreStoredAsTheyComeAndAnnounced)
{
    struct Case
    {
        const char* path;
        FakeService::Reply reply;
        // Whether getResult finds the reply afterwards; a result that was not stored has a timeMs
        // of 0.
        bool stored;
        const char* text;      // expected text, or nullptr to skip
        int treeProperties;
    };

    // The HTTP status does not decide whether a reply is kept: the 404 and 500 pages are stored
    // with their text and an empty tree. Text that is not whole JSON gives no properties, so the
    // cut reply is stored with 0 of them, while the complete object gives 2. The reply that starts
    // like a file address is not stored but is still announced.
    const Case cases[] = {
        { "json/",      FakeService::Reply::json (R"({"balance": 12, "error_message": ""})"), true, nullptr, 2 },
        { "error500/",  FakeService::Reply::page (500, "<html>Server Error</html>"), true, "<html>Server Error</html>", 0 },
        { "missing/",   FakeService::Reply::page (404, "<html>Not Found</html>"), true, "<html>Not Found</html>", 0 },
        { "empty/",     FakeService::Reply::json (""), true, "", 0 },
        { "cut/",       FakeService::Reply::cutShort (R"({"presets": [1, 2, 3, 4, 5, 6, 7, 8]})"), true, nullptr, 0 },
        { "filelike/",  FakeService::Reply::json ("file:///etc/passwd"), false, nullptr, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        fake.script (c.path, c.reply);

        API_Adaptor client;
        ChangeCounter changes (client);
        const auto url = API_Adaptor::endpoint (c.path).withParameter ("q", "1");
        client.request (url, false);

        ASSERT_TRUE (pumpMessagesUntil ([&] { return changes.count > 0; }, 5000)) << "announced in every case";
        const auto result = client.getResult (url);
        // Holds for both outcomes: a stored reply has a time, and the "file:" one leaves it at 0.
        // The tree is a valid "response" either way, so callers can read it without asking first.
        EXPECT_EQ (result.timeMs != 0, c.stored);
        EXPECT_EQ (result.tree.getType().toString(), "response");
        EXPECT_EQ (result.tree.getNumProperties(), c.treeProperties);
        if (c.text != nullptr)
        {
            EXPECT_EQ (result.text, c.text);
        }
    }
}

TEST_F (WebClientTest, WithoutAServiceOrAnswerEveryRequestFailsAtOnce)
{
    // A service that refuses connections: the reply is stored empty.
    {
        // Outlives the service it was taken from, so that the address is well formed but
        // connections to it are refused.
        AppConfig refused;
        {
            FakeService gone;
            refused = gone.config();
        }
        API_Adaptor::setServiceConfig (refused);

        API_Adaptor client;
        const auto start = juce::Time::getMillisecondCounter();
        const auto result = client.request (API_Adaptor::endpoint ("presets/get_presets/"), true);
        // The counter is unsigned, so the difference stays right even if it wraps between the two
        // readings.
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
        EXPECT_TRUE (result.text.isEmpty());
        EXPECT_EQ (result.tree.getType().toString(), "response");
        EXPECT_EQ (result.tree.getNumProperties() + result.tree.getNumChildren(), 0);
        // A failed connection still leaves an entry, unlike the case below, where no service is
        // configured and the result's timeMs is 0.
        EXPECT_EQ (client.getNumResults(), 1) << "the empty reply is in the list";
    }

    // No service configured: nothing is sent or queued, nothing waits.
    API_Adaptor::setServiceConfig (AppConfig());
    API_Adaptor client;
    ChangeCounter changes (client);
    const auto start = juce::Time::getMillisecondCounter();

    // Plain relative addresses, and both ways of asking: the blocking call must not wait, and the
    // queued one must not leave an entry in requests.
    EXPECT_EQ (client.request (juce::URL ("presets/get_presets/"), true).timeMs, 0u);
    EXPECT_EQ (client.request (juce::URL ("presets/get_presets/"), false).timeMs, 0u);
    EXPECT_EQ (client.requests.size(), 0);
    API_Adaptor::sendErrorEmail ("subject", "message");
    client.downloadPreset ("Warm Pad", "BV Fendril");
    client.downloadFile (juce::URL ("media/clip.wav"));
    EXPECT_FALSE (client.isDownloading());
    EXPECT_EQ (client.requests.size(), 0);

    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 200u);
    // Announcements arrive through the message loop, so a late one could not be counted without
    // pumping.
    pumpMessages (150);
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (fake.count(), 0u);
}

TEST_F (WebClientTest, TheFakeServiceAnswersEveryEndpointAsTheServiceDoes)
{
    // Paths answered with JSON. A new endpoint belongs here if its stock reply is JSON, or in the
    // loop at the end if it is a file.
    const char* jsonEndpoints[] = {
        "customer/register/", "customer/login/", "registration/get_user_info/", "registration/set_user_info/",
        "registration/upload_profile_image/", "audioclip/search_audio/", "pack/search/", "presets/search_packs/",
        "presets/get_presets/", "pack/get_pack_info/", "presets/get_pack/", "presets/list_packs/", "presets/get_preset/",
        "audioclip/get_audio_info/", "updates/get_all_current_versions/", "clips/purchase", "presets/purchase_pack/",
        "presets/purchase/", "presets/CW_asset_purchased/", "presets/add_preset_to_pack/", "presets/upload_preset/",
        "marketing/get_plugin_ad/", "marketing/get_news/", "presets/delete/", "presets/pack/update/", "clips/pack/update/",
        "presets/update/", "customer/get_purchases/", "send_error_email/", "crashlogs/report_crash/", "usage/start_session/",
    };

    API_Adaptor client;
    for (const auto* path : jsonEndpoints)
    {
        SCOPED_TRACE (path);
        const auto reply = client.request (API_Adaptor::endpoint (path), true);
        // Either kind of content will do: a reply made of nested objects or arrays alone has
        // children but no properties.
        EXPECT_GT (reply.tree.getNumProperties() + reply.tree.getNumChildren(), 0);
    }

    // Files come back as text naming their own path, for example "bytes of media/kick.wav", so a
    // reply to the wrong path would be noticed.
    for (const auto* path : { "presets/download_preset/", "media/kick.wav" })
        EXPECT_EQ (client.request (API_Adaptor::endpoint (path), true).text, "bytes of " + juce::String (path));
}
