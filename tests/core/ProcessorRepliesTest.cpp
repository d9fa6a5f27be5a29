/*
 * Most of these tests drive the reply pass by hand: arrive() puts a reply into the web client's
 * result store, handleApiReply() works through what is stored, and the test then reads the
 * preset's meta tree, its asset child, the packs or the user tree. Others send real requests to
 * the fake service and pump the message loop until the effect shows. The first table needs no
 * processor and checks the access rule alone. Within one test the fixture is not rebuilt, so the
 * hook lists and the fake's request log grow from row to row.
 */
#include "content/LibraryManager.h"
#include "content/PresetAccess.h"
#include "core/Shared.h"
#include "editor/MessageWindow.h"
#include "support/FakeService.h"
#include "support/HostHarness.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    /** Counts the hooks that the reply pass calls. */
    struct HookedProcessor : TestProcessor
    {
        // The address is kept without its parameters. The tests mostly use the number of entries,
        // which tells handled replies that reach the hook from those that do not.
        void apiReplyReceived (API_Adaptor::Result r) override { replies.add (r.url.toString (false)); }
        // For a finished download the text is the full path of the local file, which the download
        // tests compare against.
        void assetReceived (API_Adaptor::Result r) override { assets.add (r.text); }
        juce::StringArray replies, assets;
    };

    /** A processor whose current preset is store preset 11 with clip 15,
        talking to a fake service. */
    class ProcessorReplies : public ::testing::Test
    {
    protected:
        // Starts from an empty presets folder and an account without properties, so that nothing
        // stored earlier decides a result. The fake has to be the service before its address goes
        // into the preview link.
        void SetUp() override
        {
            presetsFolder.deleteRecursively();
            fake.becomeTheService();
            // A ValueTree is a handle to shared data, so changes that the reply pass makes to the
            // account show up through this member too.
            user = p.getSharedData().getUserTree();
            user.removeAllProperties (nullptr);
            p.meta.setProperty ("name", "Night Sweep", nullptr).setProperty ("id", 11, nullptr);
            p.getMetaAsset().setProperty ("id", 15, nullptr).setProperty ("preview_link", fake.baseUrl() + "media/kick_p.mp3", nullptr);
        }

        // The service configuration is set statically and outlives the fixture, so the default one
        // is put back before the fake goes.
        void TearDown() override { API_Adaptor::setServiceConfig (AppConfig()); }

        /** Stores a reply as if the service had sent it for the path. */
        void arrive (const juce::String& path, const juce::String& json, const juce::StringPairArray& fields = {})
        {
            // The reply is stored under the same endpoint address that a request for the path
            // would use, with the fields as URL parameters.
            auto url = API_Adaptor::endpoint (path);
            for (const auto& key : fields.getAllKeys())
                url = url.withParameter (key, fields[key]);
            p.webClient.storeResult (url, json);
        }

        // Looks the child up at each call, so a test sees the present record even if a merge has
        // put another tree in its place. SetUp has already created the child, which the tests rely
        // on when they set properties here.
        juce::ValueTree asset() { return p.getMeta().getChildWithName ("asset"); }

        // Members are destroyed in reverse order: the processor goes before the fake service, so
        // the service is still there while the processor shuts down.
        FakeService fake;
        HookedProcessor p;
        juce::ValueTree user;
    };
}

//==============================================================================
TEST (PresetAccess, TheStoreRuleDecidesFromPriceCorePackOwnershipAndProducer)
{
    struct Case { const char* what; const char* xml; int userId; bool accessible; };
    // Each row isolates one condition, with -1 as the signed-out user. The word "free" would turn
    // into 0 in a plain number conversion and so pass as a free price. A clip without a producer
    // has to be refused explicitly, because a missing id read as -1 would equal the signed-out
    // user.
    const Case cases[] = {
        { "clean and free",                   R"(<p dirty="0" price="0"/>)",                                  -1, true },
        { "clean, in Core",                   R"(<p dirty="0" price="4" pack="Core"/>)",                      -1, true },
        { "price missing counts as 1",        R"(<p dirty="0"/>)",                                            -1, false },
        { "no dirty flag: never free",        R"(<p price="0" pack="Core"/>)",                                -1, false },
        { "edited: never free",               R"(<p dirty="1" price="0"/>)",                                  -1, false },
        { "a word is no price",               R"(<p dirty="0" price="free"/>)",                               -1, false },
        { "owned",                            R"(<p owned="1"/>)",                                            -1, true },
        { "asset owned",                      R"(<p><asset owned="1"/></p>)",                                 -1, true },
        { "own clip",                         R"(<p><asset producer_id="7"/></p>)",                            7, true },
        { "someone else's clip",              R"(<p><asset producer_id="8"/></p>)",                            7, false },
        { "signed out, clip without producer", R"(<p><asset id="15"/></p>)",                                  -1, false },
        { "signed out, no asset",             R"(<p/>)",                                                      -1, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isPresetTreeAccessible (juce::ValueTree::fromXml (c.xml), c.userId), c.accessible) << c.what;
}

//==============================================================================
TEST_F (ProcessorReplies, PurchasesMarkOnlyWhatWasBoughtAndKeepTheBalanceAsSent)
{
    struct Case
    {
        const char* what; const char* path; const char* json;
        const char* balance; bool presetOwned, assetOwned;
    };
    // Clip 15 and preset 11 are the current ones from SetUp, so ids 16 and 12 must still update
    // the balance but mark nothing. A numeric balance keeps its form, 23 or 22.5, and numeric text
    // is accepted, while an object is not stored. The refused row carries a valid balance and the
    // matching preset id, to show that the error alone stops both.
    const Case cases[] = {
        { "this preset",           "presets/purchase/", R"({"balance": 23, "preset_id": 11})",   "23",   true,  false },
        { "another preset",        "presets/purchase/", R"({"balance": 22.5, "preset_id": 12})", "22.5", false, false },
        { "no preset id",          "presets/purchase/", R"({"balance": 21})",                    "21",   false, false },
        { "this clip",             "clips/purchase",    R"({"balance": 19.75, "clip_id": 15})",  "19.75", false, true },
        { "another clip",          "clips/purchase",    R"({"balance": 18, "clip_id": 16})",     "18",   false, false },
        { "balance as text",       "clips/purchase",    R"({"balance": "17.5"})",                "17.5", false, false },
        { "balance not a number",  "clips/purchase",    R"({"balance": {"x": 1}})",              "",   false, false },
        { "refused",               "presets/purchase/", R"({"error_message": "No funds", "balance": 3, "preset_id": 11})", "", false, false },
    };

    for (const auto& c : cases)
    {
        // Without this reset a row that must store nothing would see the previous row's balance;
        // with it, an empty string means that nothing was written.
        user.removeProperty ("balance", nullptr);
        p.meta.setProperty ("owned", false, nullptr);
        asset().setProperty ("owned", false, nullptr);

        arrive (c.path, c.json);
        p.handleApiReply();

        EXPECT_EQ (user["balance"].toString(), c.balance) << c.what;
        EXPECT_EQ ((bool) p.meta["owned"], c.presetOwned) << c.what;
        EXPECT_EQ ((bool) asset()["owned"], c.assetOwned) << c.what;
        EXPECT_EQ (p.webClient.getNumResults(), 0) << c.what << ": handled replies are removed";
    }

    // Eight rows ran on the same processor, and the refused one is missing from the count although
    // its reply was removed from the store like the others.
    EXPECT_EQ (p.replies.size(), 7) << "every purchase but the refused one reaches the hook";
}

TEST_F (ProcessorReplies, PresetSavedOnlyWhenTheServiceReturnsTheRecord)
{
    setMessageWindowsShown (false);

    struct Case { const char* json; const char* shown; };
    // Success needs a preset object with content: an empty body, a page that is not JSON and an
    // empty preset object all count as failures. An error text from the service is appended after
    // a colon.
    const Case cases[] = {
        { R"({"preset": {"id": 21, "name": "Night Sweep"}})", "Preset Saved" },
        { "",                                                 "Upload Failed" },
        { "<html>502</html>",                                 "Upload Failed" },
        { R"({"preset": {}})",                                "Upload Failed" },
        { R"({"errorMessage": "Name taken"})",                "Upload Failed: Name taken" },
    };

    for (const auto& c : cases)
    {
        // Clears the last text. Three rows in a row expect the same "Upload Failed", so a row that
        // showed nothing would otherwise pass on its predecessor's message.
        showMessageWindow ({});
        arrive ("presets/upload_preset/", c.json);
        p.handleApiReply();
        EXPECT_EQ (getLastMessageWindowText(), c.shown) << c.json;
    }
}

TEST_F (ProcessorReplies, AudioInformationMergesOnlyForTheCurrentClipAndNeverTakesOwnershipAway)
{
    // Set beforehand so that the "owned": false in the matching reply below has something it could
    // take away.
    asset().setProperty ("owned", true, nullptr);
    const auto link = fake.baseUrl() + "media/kick.wav";

    arrive ("audioclip/get_audio_info/", R"({"id": 16, "download_link": "elsewhere"})");
    p.handleApiReply();
    EXPECT_FALSE (asset().hasProperty ("download_link")) << "another clip's record";

    // The raw string ends just after the opening quote of the link, so the closing quote and brace
    // are added behind it.
    arrive ("audioclip/get_audio_info/", R"({"id": 15, "owned": false, "producer_id": 2, "download_link": ")" + link + "\"}");
    p.handleApiReply();
    EXPECT_EQ ((int) asset()["id"], 15);
    EXPECT_TRUE ((bool) asset()["owned"]);
    EXPECT_EQ (asset()["download_link"].toString(), link);
    EXPECT_FALSE (asset().hasProperty ("preview_link")) << "the store's record replaces the old links";
    EXPECT_EQ (p.getCurrentAssetUrl().toString (false), link);
    // The local name comes from the last part of the link's path, placed in the downloads folder.
    EXPECT_EQ (juce::File (p.getCurrentAssetFile()), downloadsFolder.getChildFile ("kick.wav"));
    // The reply for clip 16 reached the hook as well; the id check only keeps it from being
    // merged.
    EXPECT_EQ (p.replies.size(), 2);

    // The missing file is fetched.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! fake.requestsTo ("media/kick.wav").empty(); }, 5000));
}

TEST_F (ProcessorReplies, AnAssetLinkWhoseEscapesStandForNoTextIsRefused)
{
    // The escapes must decode to valid UTF-8. C3 A9 is one two-byte character; in C3 28 the second
    // byte is no continuation byte, and FF occurs nowhere in UTF-8. The last row shows that the
    // part after the # is checked too.
    const std::pair<const char*, bool> links[] = { { "media/kick.wav?take=%C3%A9", true },
                                                   { "media/kick.wav?take=%C3%28", false },
                                                   { "media/kick.wav#%FF", false } };
    for (const auto& [link, kept] : links)
    {
        asset().setProperty ("download_link", fake.baseUrl() + link, nullptr);
        // A refused link yields neither an address nor a local file, so the two results have to
        // agree in every row.
        EXPECT_EQ (p.getCurrentAssetUrl().isEmpty(), ! kept) << link;
        EXPECT_EQ (p.getCurrentAssetFile().isEmpty(), ! kept) << link;
    }
}

TEST_F (ProcessorReplies, TheAssetKeepsItsRecordWhileItsInformationIsAskedFor)
{
    // An expiring market link: reading it asks nothing and changes nothing.
    asset().setProperty ("preview_link", "https://audio-market.example/kick_p.mp3", nullptr);
    EXPECT_EQ (p.getCurrentAssetUrl().toString (false), "https://audio-market.example/kick_p.mp3");
    EXPECT_EQ ((int) asset()["id"], 15);

    // With false the call returns without waiting for the answer. No messages are pumped before
    // the next checks, so they see the state between request and reply.
    p.requestAssetInfo (false);
    EXPECT_EQ ((int) asset()["id"], 15) << "kept until the reply arrives";
    const auto saved = p.buildPresetRecord();
    EXPECT_EQ ((int) saved.getChildWithName ("asset")["id"], 15) << "a preset saved meanwhile keeps its asset";

    // The fake's record of clip 15 is merged when it arrives.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return asset().hasProperty ("download_link"); }, 5000));
    EXPECT_EQ ((int) asset()["id"], 15);
    EXPECT_EQ ((int) asset()["producer_id"], 2);
    const auto asked = fake.requestsTo ("audioclip/get_audio_info/");
    // Exactly one request also proves the first half of the test: had reading the link asked for
    // information, there would be two.
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].field ("id"), "15");
}

TEST_F (ProcessorReplies, AnEmptyPresetRecordForgetsTheIdOnceAndEndsNoPass)
{
    // "Remote" waits for its download: asked for while offline, so nothing was fetched.
    {
        // A second processor writes a genuine preset file with parameter 1 at 30. Moving it to
        // another name hides it from the load by name below, which therefore has to wait for a
        // download.
        TestProcessor author;
        author.meta.setProperty ("name", "Remote", nullptr);
        author.getParam (1)->setRealValue (30.0f);
        author.savePresetFile();
        author.getPresetFile ("Remote").moveFileTo (p.getPluginPresetFolder().getChildFile ("Remote.fx.saved"));
    }
    // The default configuration takes the fake out of reach while the preset is asked for, so the
    // fake cannot answer that request.
    API_Adaptor::setServiceConfig (AppConfig());
    p.loadPresetByName ("Remote");
    fake.becomeTheService();

    // Its download finishes, then the store answers that it knows no "Night Sweep".
    const auto downloaded = p.getPluginPresetFolder().getChildFile ("Remote.fx");
    ASSERT_TRUE (p.getPluginPresetFolder().getChildFile ("Remote.fx.saved").moveFileTo (downloaded));
    // A finished download is a result whose address is the local file and whose text is its path.
    // It is stored before the empty record, and a single pass has to handle both.
    p.webClient.storeResult (juce::URL (downloaded), downloaded.getFullPathName());
    arrive ("presets/get_preset/", "{}");
    p.handleApiReply();

    EXPECT_EQ (p.getCurrentPresetName(), "Remote") << "the older download reply was handled too";
    // The value 30 exists only in the author's file, so this shows that the preset's content was
    // loaded and not just its name taken over.
    EXPECT_NEAR (p.getParam (1)->getRealValue(), 30.0f, 0.01f);
    EXPECT_EQ (p.assets.size(), 1);

    // For the preset loaded now: an empty record forgets its id and asks once more.
    p.meta.setProperty ("id", 31, nullptr);
    arrive ("presets/get_preset/", R"({"presets": []})");
    p.handleApiReply();
    EXPECT_FALSE (p.meta.hasProperty ("id"));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return fake.requestsTo ("presets/get_preset/").size() >= 2; }, 5000));
    // The first request still names the old preset, so the empty record was handled while "Night
    // Sweep" was current, before the download made "Remote" the current preset.
    EXPECT_EQ (fake.requestsTo ("presets/get_preset/")[0].field ("preset_name"), "Night Sweep");
    EXPECT_EQ (fake.requestsTo ("presets/get_preset/")[1].field ("preset_name"), "Remote");
}

TEST_F (ProcessorReplies, FinishedDownloadsAreJudgedByTheirFileName)
{
    // In the first path only the folder ends in .fx, which would fool a search through the whole
    // path; the second has a different extension. Neither file may become a preset, yet both must
    // reach the asset hook.
    for (const auto* relative : { "Pack.fx/Loose", "clips/Loose.wav" })
    {
        const auto file = p.getPluginPresetFolder().getChildFile (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("x");

        p.webClient.storeResult (juce::URL (file), file.getFullPathName());
        p.handleApiReply();

        EXPECT_EQ (p.assets[p.assets.size() - 1], file.getFullPathName()) << relative;
        EXPECT_FALSE (p.presets.getChildWithProperty ("name", "Loose").isValid()) << relative << ": no preset";
    }
}

TEST_F (ProcessorReplies, PackRecordsAndAccountRecordsAreStored)
{
    arrive ("presets/get_pack/", R"({"id": 4, "name": "Core", "price": 0, "presets": ["Warm Pad"]})");
    arrive ("registration/get_user_info/", R"({"id": 7, "userId": 7, "email": "ana@example.com", "name": "Ana"})");
    p.handleApiReply();
    // A pack record without an id is still stored, with -1 as its id. The second account record
    // lacks an email and must leave the stored account alone.
    arrive ("presets/get_pack/", R"({"name": "Gone"})");
    arrive ("registration/get_user_info/", R"({"id": 8, "name": "No address"})");
    p.handleApiReply();

    const auto core = p.packs.getChildWithName ("Core");
    EXPECT_EQ ((int) core["id"], 4);
    // The pack's list becomes a child whose property names are the positions, so "0" is the first
    // preset.
    EXPECT_EQ (core.getChildWithName ("presets")["0"].toString(), "Warm Pad");
    const auto gone = p.packs.getChildWithName ("Gone");
    EXPECT_EQ ((int) gone["id"], -1);
    // The pack's name is the type of its node and not a property, which leaves the id as the only
    // one.
    EXPECT_EQ (gone.getNumProperties(), 1);

    EXPECT_EQ (user["email"].toString(), "ana@example.com");
    EXPECT_EQ ((int) user["id"], 7) << "a record without an address is not merged";
    // The two entries are the two pack records.
    EXPECT_EQ (p.replies.size(), 2) << "account records reach no hook";
}

TEST_F (ProcessorReplies, TheAccountIsRefreshedOnlyForAStoredAddressNotYetMerged)
{
    struct Case { const char* email; bool hasUserId; bool asks; };
    const Case cases[] = {
        { "ana@example.com", false, true },
        { "ana@example.com", true,  false },
        { "",                false, false },
    };

    // The fake's log keeps growing, so each row is measured against the count at the end of the
    // row before.
    size_t before = 0;
    for (const auto& c : cases)
    {
        user.removeAllProperties (nullptr);
        // For the row without an address the property is left out altogether instead of being
        // stored as empty text.
        if (*c.email != 0)
            user.setProperty ("email", c.email, nullptr);
        if (c.hasUserId)
            user.setProperty ("userId", 7, nullptr);

        p.requestUserInfo();
        // A row that must ask ends as soon as its request arrives; one that must not ask waits out
        // 300 ms, to give a stray request time to show up.
        pumpMessagesUntil ([&] { return fake.requestsTo ("registration/get_user_info/").size() > before; }, c.asks ? 5000 : 300);
        EXPECT_EQ (fake.requestsTo ("registration/get_user_info/").size() > before, c.asks) << c.email << " " << c.hasUserId;
        before = fake.requestsTo ("registration/get_user_info/").size();
    }
}

TEST_F (ProcessorReplies, BlockingRequestsFromAnotherThreadAreAppliedByTheMessageThread)
{
    // The clip's record is fetched on a worker that waits for it; the message
    // thread applies it while the service answers queued requests as well.
    p.webClient.requestPackById (4);

    std::atomic<bool> done { false };
    std::thread worker ([&]
    {
        // With true each call blocks the worker until its answer is there, so the two requests run
        // one after the other.
        p.requestAssetInfo (true);
        p.requestCurrentPresetInfo (true);
        done = true;
    });

    // Pumping has to come before the join, since the message thread applies the record. The
    // outcome is kept and checked later: leaving the test early with an ASSERT would destroy a
    // joinable thread, which ends the program.
    const auto merged = pumpMessagesUntil ([&] { return done.load() && asset().hasProperty ("download_link"); }, 10000);
    worker.join();
    const auto packStored = pumpMessagesUntil ([&]
    {
        // The packs are read under the library's lock, taken anew for each poll so that it is free
        // between two looks.
        const juce::ScopedLock sl (p.getSharedData().getLibraryManager()->getLock());
        return (int) p.packs.getChildWithName ("Core")["id"] == 4;
    }, 5000);

    EXPECT_TRUE (merged);
    EXPECT_TRUE (packStored);
    EXPECT_EQ (fake.requestsTo ("presets/get_preset/").size(), 1u);
}
