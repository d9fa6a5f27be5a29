/*
 * Checks what the library makes of service replies, using a fake service on this machine. A reply
 * is either stored straight in the library's web client or fetched from the fake, and the client's
 * change message then leads the library to file packs, mark clips, install archives or tell the
 * user. Since this runs through the message loop, tests pump messages before they look at trees,
 * files or the last message window. The client may announce the same reply again, so many tests
 * check that a second pass changes nothing.
 */
#include "content/LibraryFixture.h"
#include "content/ReplyBounds.h"
#include "editor/MessageWindow.h"
#include "support/FakeService.h"
#include "support/HostileServer.h"
#include "support/ZerosZip.h"
#include "support/LargeReplies.h"
#include "support/PostedMessageProbe.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
    // The root type is "object", not the "pack" under which the library files a record, so tests
    // can see that the type is converted.
    juce::ValueTree pack (int id, const juce::String& name, std::initializer_list<std::pair<const char*, juce::var>> more = {})
    {
        juce::ValueTree t ("object");
        t.setProperty ("id", id, nullptr).setProperty ("name", name, nullptr);
        for (const auto& [key, value] : more)
            t.setProperty (key, value, nullptr);
        return t;
    }

    std::string zipOf (std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        juce::ZipFile::Builder builder;
        // The builder takes ownership of the stream, and the stream copies the content, so nothing
        // here has to outlive the loop. Level 0 stores the entries uncompressed.
        for (const auto& [name, content] : entries)
            builder.addEntry (new juce::MemoryInputStream (content, std::strlen (content), true), 0, name, juce::Time::getCurrentTime());
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        // The length is passed along because archive bytes contain zeros, at which a plain C
        // string would end.
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }

    class LibraryReplies : public LibraryTest
    {
    protected:
        // The folder is emptied first. The fake must be in place before a test constructs a
        // library, because the library asks for its packs as soon as it starts.
        void SetUp() override
        {
            LibraryTest::SetUp();
            fake.becomeTheService();
            API_Adaptor::setUserTree (juce::ValueTree ("userData"));
        }

        void TearDown() override
        {
            // The service configuration is static and outlives the test, so it is put back to the
            // default before the fake it points to is gone.
            API_Adaptor::setServiceConfig (AppConfig());
            LibraryTest::TearDown();
        }

        /** Stores a reply in the library's client and lets the library handle it. */
        void reply (LibraryManager& library, const juce::URL& url, const juce::String& json)
        {
            library.webClient.storeResult (url, json);
            // The change message is delivered through the message loop, so the library handles the
            // reply during the pumping that follows.
            library.webClient.sendChangeMessage();
            pumpMessages (30);
        }

        juce::URL at (const juce::String& path) const { return juce::URL (fake.baseUrl() + path); }

        // GoogleTest builds a new fixture for each test, so request counts start at zero. The fake
        // also outlives the libraries, which are local to the test bodies.
        FakeService fake;
    };
}

TEST_F (LibraryReplies, StoringPackRecords)
{
    LibraryManager library;
    ASSERT_TRUE (waitUntilLoaded (library));

    // Six calls leave two records. After the second call there are ids 1 and 2; the third renames
    // 1 and drops its price, the fourth puts id 3 in the place of 2 because both are called Keys,
    // and the last two are ignored for lacking an id or a name.
    library.storePack ("Ondrell", pack (1, "Bass", { { "price", 5 } }));
    library.storePack ("Ondrell", pack (2, "Keys"));
    library.storePack ("Ondrell", pack (1, "Bass Renamed"));          // same id: updated in place
    library.storePack ("Ondrell", pack (3, "Keys"));                  // new id, known name: replaced
    library.storePack ("Ondrell", juce::ValueTree ("object").setProperty ("name", "No Id", nullptr));
    library.storePack ("Ondrell", juce::ValueTree ("object").setProperty ("id", 9, nullptr));

    const juce::ScopedLock sl (library.getLock());
    const auto packs = library.getChildTree ("Ondrell");
    ASSERT_EQ (packs.getNumChildren(), 2);
    EXPECT_EQ (packs.getChild (0)["name"].toString(), "Bass Renamed");
    EXPECT_FALSE (packs.getChild (0).hasProperty ("price")) << "properties the record lacks are dropped";
    EXPECT_EQ ((int) packs.getChild (1)["id"], 3);
    EXPECT_TRUE (packs.getChild (1).hasType ("pack"));
}

TEST_F (LibraryTest, PacksStoredAndLookedUpWhileAnotherThreadExtendsThemConcurrently)
{
    LibraryManager library;
    ASSERT_TRUE (waitUntilLoaded (library));

    // What the content rescanner does through its processor: read and extend
    // the product's packs under the library's lock.
    std::atomic<bool> done { false };
    std::thread rescanner ([&]
    {
        while (! done)
        {
            // One lock covers both the reading and the adding. If it were let go in between, the
            // other thread could change the children during the iteration.
            const juce::ScopedLock sl (library.getLock());
            auto packs = library.getChildTree ("Fendril");
            int length = 0;
            for (const auto& p : packs)
                length += p["name"].toString().length();
            // This child is of type "Folder", which keeps it out of the count of packs at the end.
            packs.getOrCreateChildWithName ("Folder", nullptr).setProperty ("name", length > 0 ? "Folder" : "", nullptr);
        }
    });

    // Twenty ids are each stored ten times, so most calls update an existing record. The lookups
    // run over 40 ids, so those for 20 to 39 find nothing and take the path for a missing pack.
    for (int i = 0; i < 200; ++i)
    {
        library.storePack ("Fendril", pack (i % 20, "P" + juce::String (i % 20)));
        juce::ignoreUnused (library.getPackByName ("Fendril", "P3"), library.getPackById ("Fendril", i % 40));
    }

    done = true;
    // Joined before the lock is taken: the other thread may be waiting for that lock, and joining
    // while holding it would never return.
    rescanner.join();

    const juce::ScopedLock sl (library.getLock());
    int stored = 0;
    for (const auto& p : library.getChildTree ("Fendril"))
        stored += p.hasType ("pack") ? 1 : 0;
    EXPECT_EQ (stored, 20);
}

TEST_F (LibraryReplies, PackListsClipPurchasesAndTheSiblingsPackInfo)
{
    LibraryManager library;
    ASSERT_TRUE (waitUntilLoaded (library));

    // At start the library asks for its product's packs and stores the answer.
    const auto packsOf = [&library] (const juce::String& product)
    {
        const juce::ScopedLock sl (library.getLock());
        return library.getChildTree (product).getNumChildren();
    };
    // Waits for the stored packs, not for the request, which reaches the fake before its answer
    // has been handled.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return packsOf ("Fendril") == 2; }, 10000));
    ASSERT_EQ (fake.requestsTo ("presets/list_packs/").size(), 1u);
    EXPECT_EQ (fake.requestsTo ("presets/list_packs/")[0].field ("product"), "Fendril");

    // The product is read from the request's address, as the list itself doesn't name one.
    const auto list = at ("presets/list_packs/").withParameter ("product", "Fendril");
    reply (library, list, R"({"packs":[{"id":1,"name":"A"},{"id":2,"name":"B"}]})");
    library.webClient.sendChangeMessage(); // handled again within the reply's life: no duplicates
    pumpMessages (30);

    // This reply names no product either; pack information is always filed under Ondrell.
    reply (library, at ("pack/get_pack_info/").withParameter ("name", "Drums"), R"({"id":40,"name":"Drums"})");
    reply (library, at ("clips/purchase").withParameter ("clip_id", "77"), R"({"clip_id":77})");

    {
        const juce::ScopedLock sl (library.getLock());
        // The two packs from the start and the two just listed. Another pass over the same reply
        // must not raise the number.
        EXPECT_EQ (library.getChildTree ("Fendril").getNumChildren(), 4);
        EXPECT_EQ (library.getChildTree ("Ondrell").getChildWithProperty ("id", 40)["name"].toString(), "Drums");
        // Clip 77 was not in the library before, so the purchase has to create its node as well as
        // mark it owned.
        EXPECT_TRUE ((bool) library.samples.getChildWithProperty ("id", 77)["owned"]);
    }

    // Missing packs and clips are asked of the store: the sibling's records
    // by pack information, any other product's by its pack.
    EXPECT_FALSE (library.getPackByName ("Ondrell", "Keys").isValid());
    EXPECT_FALSE (library.getPackById ("Fendril", 99).isValid());
    EXPECT_TRUE (library.getPackByName ("Fendril", "A").isValid());
    library.findClip (555);
    // Counts by clip id, because clips 77 and 555 are both asked for at the same address.
    const auto clipAsked = [this] (const char* id)
    {
        const auto asked = fake.requestsTo ("audioclip/get_audio_info/");
        return std::count_if (asked.begin(), asked.end(), [id] (const auto& r) { return r.field ("id") == id; });
    };
    // The requests go out in their own time, so all three kinds are awaited before any of them is
    // examined.
    ASSERT_TRUE (pumpMessagesUntil ([&]
    {
        return ! fake.requestsTo ("pack/get_pack_info/").empty() && ! fake.requestsTo ("presets/get_pack/").empty()
            && clipAsked ("555") > 0;
    }, 10000));
    EXPECT_EQ (fake.requestsTo ("pack/get_pack_info/")[0].field ("name"), "Keys");
    EXPECT_EQ (fake.requestsTo ("presets/get_pack/")[0].field ("pack_id"), "99");
    EXPECT_EQ (clipAsked ("77"), 1) << "the clip bought but not held is looked up once";
    EXPECT_EQ (fake.requestsTo ("presets/get_pack/").size(), 1u) << "a pack that is stored is not asked for";
}

TEST_F (LibraryReplies, ARefusedClipPurchaseMarksNothingOwned)
{
    LibraryManager library;
    ASSERT_TRUE (waitUntilLoaded (library));

    // The two refusals spell the error key differently, and either spelling must stop the purchase
    // from counting, even though the clip's id is present.
    const std::pair<int, const char*> refusals[] = { { 81, R"({"clip_id":81,"error_message":"Insufficient balance"})" },
                                                     { 82, R"({"clip_id":82,"errorMessage":"Not signed in"})" } };
    for (const auto& [clip, json] : refusals)
        reply (library, at ("clips/purchase").withParameter ("clip_id", juce::String (clip)), json);

    const juce::ScopedLock sl (library.getLock());
    // A clip without a node gives an invalid tree whose property reads as false, so the check
    // holds whether the library made no node or made one that isn't owned.
    for (const auto& [clip, json] : refusals)
        EXPECT_FALSE ((bool) library.samples.getChildWithProperty ("id", clip)["owned"]) << json;
}

TEST_F (LibraryReplies, APackListOfTwentyThousandPacksStoresItsFirstPacksAndTheMessageLoopKeepsAnswering)
{
    // Valid JSON just under the reply cap, far more packs than a product has.
    constexpr int sent = 20000;
    const auto json = jsonAtTheCap (R"({"packs": [)", sent,
        [] (int i) { return R"({"id": )" + std::to_string (1 + i) + R"(, "name": "Pack )" + std::to_string (i) + "\""; }, "]}");

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Taken before the library exists and compared at the end, to show that nothing was written in
    // the home folder outside the support folder.
    const auto before = filesOutside (home, userSupportFolder);
    // The machine's own delay is measured with no library running and added to the bound below, so
    // a slow host doesn't fail the test.
    const auto idle = PostedMessageProbe::longestWaitWhileIdleMs();

    LibraryManager library;
    ASSERT_TRUE (waitUntilLoaded (library));
    // The library's own first request has to be answered before the packs are counted, or its
    // packs would mix with those of the large reply.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return fake.requestsTo ("presets/list_packs/").size() == 1 && library.webClient.getNumResults() > 0; }, 10000));
    // Started after the load, so only the handling of the large reply is measured.
    PostedMessageProbe probe;

    const auto packsOf = [&library] (const juce::String& product)
    {
        const juce::ScopedLock sl (library.getLock());
        return library.getChildTree (product).getNumChildren();
    };
    const auto packsBefore = packsOf ("Fendril");
    ASSERT_TRUE (storeAsTheWorkerDoes (library.webClient, at ("presets/list_packs/").withParameter ("product", "Fendril"), json));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return packsOf ("Fendril") > packsBefore; }, 20000));

    // Handled again at every change message of the client while it holds the reply.
    for (int i = 0; i < 30; ++i)
    {
        library.webClient.sendChangeMessage();
        pumpMessages (200);
    }

    // The first packsPerList entries and no more: the repeated passes above must not each go on to
    // store the next batch of the same reply.
    EXPECT_EQ (packsOf ("Fendril"), packsBefore + ReplyBounds::packsPerList);
    EXPECT_EQ (getLastMessageWindowText(), ReplyBounds::cutNotice ("packs", ReplyBounds::packsPerList, sent));
    // A short longest wait means little unless the probe's messages were really being run all
    // along.
    EXPECT_GT (probe.messagesRun(), 100);
    EXPECT_LT (probe.longestWaitMs(), PostedMessageProbe::answerBoundMs + idle) << "idle: " << idle;
    EXPECT_EQ (filesOutside (home, userSupportFolder), before);
}

TEST_F (LibraryReplies, AListReplyWithoutItsProductIsSkippedAndTheOlderRepliesHandled)
{
    LibraryManager library;
    ASSERT_TRUE (waitUntilLoaded (library));
    // An answer to the library's own list request arriving later could hide which of the two
    // replies below was handled.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return fake.requestsTo ("presets/list_packs/").size() == 1 && library.webClient.getNumResults() > 0; }, 10000));
    pumpMessages (30); // the library's own pack list has arrived and been handled

    // Stored without a change message, so both replies are waiting when the next line announces
    // them together. The list without a product is the newer one, and stopping at it would leave
    // the pack information unhandled.
    library.webClient.storeResult (at ("pack/get_pack_info/"), R"({"id":40,"name":"Drums"})");
    reply (library, at ("presets/list_packs/"), R"({"packs":[{"id":1,"name":"A"}]})");

    const juce::ScopedLock sl (library.getLock());
    EXPECT_TRUE (library.getChildTree ("Ondrell").getChildWithProperty ("id", 40).isValid());
}

TEST_F (LibraryReplies, ADownloadedPackIsInstalledAndABadOneChangesNothing)
{
    fake.script ("files/pack.zip", FakeService::Reply::file (zipOf ({ { "Presets/Fendril/Store/Warm.fx", "<Preset name=\"Warm\"/>" } })));
    // One entry is a proper preset and the other lies outside the presets. The archive must be
    // refused as a whole, so the proper entry may not be installed either.
    fake.script ("files/bad.zip", FakeService::Reply::file (zipOf ({ { "Presets/Fendril/Store/Cold.fx", "x" }, { "Settings/user", "x" } })));
    fake.script ("files/PACK.ZIP", FakeService::Reply::file (zipOf ({ { "Presets/Fendril/Store/Loud.fx", "x" } })));

    LibraryManager library;
    ASSERT_TRUE (waitUntilLoaded (library));

    library.downloadFile (at ("files/pack.zip"));
    ASSERT_TRUE (pumpMessagesUntil ([] { return getLastMessageWindowText() == "New Presets Installed"; }, 10000));
    EXPECT_TRUE (presetsFolder.getChildFile ("Fendril/Store/Warm.fx").existsAsFile());
    // The archive is removed once its contents are installed.
    EXPECT_FALSE (downloadsFolder.getChildFile ("pack.zip").exists());

    library.downloadFile (at ("files/bad.zip"));
    // The window still shows the earlier success until this text replaces it, so the wait can't
    // end on an old message.
    ASSERT_TRUE (pumpMessagesUntil ([] { return getLastMessageWindowText() == "Install Failed"; }, 10000));
    EXPECT_FALSE (presetsFolder.getChildFile ("Fendril/Store/Cold.fx").exists());
    EXPECT_FALSE (settingsFolder.getChildFile ("user").existsAsFile());

    // Upper case is no pack installer: it stays where it was downloaded.
    library.downloadFile (at ("files/PACK.ZIP"));
    ASSERT_TRUE (pumpMessagesUntil ([] { return downloadsFolder.getChildFile ("PACK.ZIP").existsAsFile(); }, 10000));
    // Gives an install that should not happen the time to show itself before the checks.
    pumpMessages (100);
    EXPECT_FALSE (presetsFolder.getChildFile ("Fendril/Store/Loud.fx").exists());
    EXPECT_TRUE (downloadsFolder.getChildFile ("PACK.ZIP").existsAsFile());

    // Links outside the address policy are never fetched.
    const auto before = fake.count();
    library.downloadFile (juce::URL ("http://example.com/files/pack.zip"));
    library.downloadFile (juce::URL ("file:///etc/passwd"));
    pumpMessages (200);
    EXPECT_EQ (fake.count(), before);
}

TEST_F (LibraryReplies, APackTheStoreHasNoRecordOfIsAskedForOncePerSessionAndTheUsersOwnNever)
{
    LibraryManager library;
    ASSERT_TRUE (waitUntilLoaded (library));

    // Counts requests by the value of one field, since packs are asked for by name or by id at the
    // same address.
    const auto askedFor = [this] (const char* field, const char* value)
    {
        const auto asked = fake.requestsTo ("presets/get_pack/");
        return (int) std::count_if (asked.begin(), asked.end(), [&] (const auto& r) { return r.field (field) == value; });
    };

    // Three searches in a row, each after the store's answer (which names another pack) has come back.
    for (int search = 0; search < 3; ++search)
    {
        const auto before = fake.requestsTo ("presets/get_pack/").size();
        EXPECT_FALSE (library.getPackByName ("Fendril", "Lost").isValid());
        EXPECT_FALSE (library.getPackById ("Fendril", 98).isValid());
        EXPECT_FALSE (library.getPackByName ("Fendril", "User").isValid());
        EXPECT_FALSE (library.getPackByName ("Ondrell", "User").isValid());
        // Only the first search should send anything: one request for "Lost" and one for 98. It
        // may take ten seconds to see both. The later searches expect none, so their wait normally
        // runs out after 300, long enough for a repeated request to be noticed.
        pumpMessagesUntil ([&] { return fake.requestsTo ("presets/get_pack/").size() >= before + 2; }, search == 0 ? 10000 : 300);
        // Lets the store's answers be handled before the next search, so the repeats are held back
        // by what the library remembers and not by a request still under way.
        pumpMessages (50);
    }

    EXPECT_EQ (askedFor ("pack_name", "Lost"), 1);
    EXPECT_EQ (askedFor ("pack_id", "98"), 1);
    EXPECT_EQ (askedFor ("pack_name", "User"), 0);
    // Packs of Ondrell are asked for at this other address, so it has to stay unused for the
    // "User" lookup above.
    EXPECT_TRUE (fake.requestsTo ("pack/get_pack_info/").empty());
}

TEST_F (LibraryReplies, ADownloadedArchiveBombIsRefusedOnTheInstallThreadAndTheUserTold)
{
    // 256 MiB of zeros in one entry, a few hundred kilobytes to download.
    const auto bomb = ZerosZip::make ({ { "Presets/Fendril/Store/Bomb.fx", (juce::int64) 256 << 20 } });
    // The download itself is small, so a refusal must come from what the archive would unpack to:
    // 268,435,456 bytes out of less than 1,048,576.
    ASSERT_LT (bomb.getSize(), 1u << 20);
    fake.script ("files/bomb.zip", FakeService::Reply::file (std::string (static_cast<const char*> (bomb.getData()), bomb.getSize())));

    LibraryManager library;
    ASSERT_TRUE (waitUntilLoaded (library));

    // Lists folders as well as files, so an empty staging folder would count. The paths are sorted
    // because directory iteration has no fixed order.
    const auto filesBelow = [] (const juce::File& folder)
    {
        juce::StringArray paths;
        for (const auto& e : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            paths.add (e.getFile().getRelativePathFrom (folder));
        paths.sort (false);
        return paths;
    };
    // One level above the support folder, so that leftovers placed beside it are seen too.
    const auto outside = userSupportFolder.getParentDirectory();
    // If it were created by the download, it would be missing from the first listing and the
    // comparison at the end would fail.
    downloadsFolder.createDirectory(); // where the download itself goes
    const auto before = filesBelow (outside);

    library.downloadFile (at ("files/bomb.zip"));
    ASSERT_TRUE (pumpMessagesUntil ([] { return getLastMessageWindowText() == "Install Failed"; }, 20000));

    EXPECT_FALSE (presetsFolder.getChildFile ("Fendril/Store").exists());
    EXPECT_FALSE (downloadsFolder.getChildFile ("bomb.zip").exists()) << "the archive goes once tried";
    EXPECT_EQ (filesBelow (outside), before) << "nothing left anywhere, staging included";
}

TEST_F (LibraryReplies, AFailedOrRefusedDownloadIsToldOnceAndAPictureFailsQuietly)
{
    HostileServer hostile;
    // A second loopback address serves as another host, so the redirect really leaves the one that
    // was asked.
    HostileServer elsewhere ("127.0.0.2");
    fake.script ("files/gone.zip", FakeService::Reply::page (404, "<html>gone</html>"));
    fake.script ("files/cut.wav", FakeService::Reply::cutShort (std::string (100000, 'x')));
    fake.script ("files/art.png", FakeService::Reply::page (404, "<html>gone</html>"));
    hostile.redirect ("files/away.zip", 302, elsewhere.url ("x.zip").toStdString());

    // What the user is told begins so (a transfer's reason is its own).
    struct Case { const char* what; juce::URL url; const char* told; };
    // In the fourth row "%2F" decodes to a slash, and the expected text shows the decoded name
    // "../../evil.zip", so the name is judged after decoding. A null text marks a failure that
    // must stay silent.
    const Case cases[] = {
        { "a pack that is not there",      at ("files/gone.zip"),                  "Download Failed: gone.zip (status 404)" },
        { "a clip cut short",              at ("files/cut.wav"),                   "Download Failed: cut.wav (" },
        { "a redirect elsewhere",          juce::URL (hostile.url ("files/away.zip")), "Download Failed: away.zip (" },
        { "a name that leaves its folder", at ("files/..%2F..%2Fevil.zip"),        "Download Failed: ../../evil.zip (unsafe file name)" },
        { "an address outside the policy", juce::URL ("http://example.com/a.zip"), "Cannot open this link" },
        { "a picture",                     at ("files/art.png"),                   nullptr },
    };

    LibraryManager library;
    ASSERT_TRUE (waitUntilLoaded (library));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A known text is set first, so any other text afterwards comes from this download.
        showMessageWindow ("before");
        library.downloadFile (c.url);

        if (c.told == nullptr)
        {
            // A silent failure leaves the window unchanged, so the end of the download is
            // recognised by the result the client records under the local file's address; a time
            // of 0 means there is none yet.
            ASSERT_TRUE (pumpMessagesUntil ([&] { return library.webClient.getResult (juce::URL (API_Adaptor::getLocalFileFor (c.url))).timeMs != 0; }, 20000));
            // Pumps on after the result is in, so that a message shown by mistake would have
            // appeared before the check.
            pumpMessages (200);
            EXPECT_EQ (getLastMessageWindowText(), "before");
            continue;
        }

        ASSERT_TRUE (pumpMessagesUntil ([] { return getLastMessageWindowText() != "before"; }, 20000));
        EXPECT_TRUE (getLastMessageWindowText().startsWith (c.told)) << getLastMessageWindowText();

        // Told once, however often the client's replies are read again.
        showMessageWindow ("after");
        // The synchronous call runs the listeners before it returns, so the text can be checked
        // without pumping.
        library.webClient.sendSynchronousChangeMessage();
        EXPECT_EQ (getLastMessageWindowText(), "after");
    }

    // The host named in the redirect was never contacted; a message to the user alone would not
    // prove that.
    EXPECT_EQ (elsewhere.hits ("x.zip"), 0u);
    EXPECT_FALSE (downloadsFolder.getChildFile ("gone.zip").exists());
    EXPECT_FALSE (userSupportFolder.getParentDirectory().getChildFile ("evil.zip").exists());
}
