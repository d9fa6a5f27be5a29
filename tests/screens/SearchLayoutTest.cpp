#include "content/ReplyBounds.h"
#include "core/Shared.h"
#include "editor/MessageWindow.h"
#include "screens/ScreenReplies.h"
#include "screens/SearchLayout.h"
#include "screens/SearchColsPresetColumn.h"
#include "screens/SearchColsPackColumn.h"
#include "screens/SearchColsPackItem.h"
#include "screens/SearchColsPresetItem.h"
#include "screens/SearchScreenFixture.h"
#include "support/LargeReplies.h"
#include "support/PostedMessageProbe.h"

#include <atomic>
#include <thread>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

// The search screen against the fake store, driven as a user drives it.
namespace
{
    /** No visible result row or control of the screen lies under the area. */
    void expectNothingUnder (SearchLayout& screen, juce::Rectangle<int> area)
    {
        auto& columns = screen.getColumns();
        juce::Array<juce::Component*> parts { &screen.getSearchBox() };
        for (auto* item : columns.getPresetColumn().items)
            parts.add (item);
        for (auto* item : columns.getPackColumn().items)
            parts.add (item);
        for (auto* child : screen.getChildren())
            if (child != &columns)
                parts.add (child);

        int rows = 0;
        for (auto* part : parts)
        {
            if (! part->isShowing() || part->getWidth() == 0)
                continue;
            const auto bounds = screen.getLocalArea (part, part->getLocalBounds());
            const auto clipped = bounds.getIntersection (screen.getLocalArea (&columns, columns.getLocalBounds()));
            rows += part->getParentComponent() != &screen ? 1 : 0;
            EXPECT_FALSE (area.intersects (part->getParentComponent() == &screen ? bounds : clipped))
                << part->getName() << " at " << bounds.toString() << " under the notice at " << area.toString();
        }
        EXPECT_GT (rows, 0) << "results shown";
    }

    class SearchLayouts : public SearchScreenTest
    {
    protected:
        void openScreen()
        {
            screen = std::make_unique<SearchLayout> (&processor);
            screen->setSize (442, 666);
            window = std::make_unique<TestWindow> (*screen);
        }

        void TearDown() override
        {
            window.reset();
            screen.reset();
            SearchScreenTest::TearDown();
        }

        /** The local pass is in and the store's reply for the text has been added. */
        bool searchDone (const juce::String& text)
        {
            const auto done = waitFor ([&]
            {
                return ! screen->isLocalSearchPending() && lastSearchText() == text.toStdString()
                       && namesIn (screen->getResults(), "All").contains ("Night Sweep");
            });
            if (! done)
                ADD_FAILURE() << "pending " << screen->isLocalSearchPending() << " last search '" << lastSearchText()
                              << "' all: " << namesIn (screen->getResults(), "All").joinIntoString (", ");
            return done;
        }

        /** The local half alone, over 2,000 presets; the eighth carries an
            object that every copy of it holds, whose count tells how many
            copies there are. */
        juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> fillLibraryCarrying()
        {
            struct Carried : juce::ReferenceCountedObject {};

            API_Adaptor::setServiceConfig (AppConfig());
            for (int i = 0; i < 2000; ++i)
                addPreset ("Preset " + juce::String (i), "Pack " + juce::String (i % 20), 1000 + i);

            juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> carried (new Carried());
            processor.presets.getChild (7).setProperty ("carried", carried.get(), nullptr);
            return carried;
        }

        std::unique_ptr<SearchLayout> screen;
        std::unique_ptr<TestWindow> window;
    };

    void storeReply (API_Adaptor& client, const juce::URL& url, const juce::String& json)
    {
        client.storeResult (url, json);
    }
}

TEST_F (SearchLayouts, TypingListsTheLocalMatchesAndTheStoresAnswerAndClearingBringsEverythingBack)
{
    openScreen();
    ASSERT_TRUE (waitFor ([&] { return ! screen->isLocalSearchPending() && namesIn (screen->getResults(), "All").contains ("Warm Pad"); }));
    EXPECT_EQ (namesIn (screen->getResults(), "All"),
               juce::StringArray ({ "Deep Bass", "Warm Keys", "Sub Bass", "Bass Stab", "Warm Pad", "Night Sweep" }));
    EXPECT_FALSE (screen->getResultTable().isVisible()); // the tall screen shows the columns only

    auto& box = screen->getSearchBox();
    box.showEditor(); // clicks on the box are the search box's own tests
    ASSERT_TRUE (waitFor ([&] { return box.isBeingEdited() && box.getCurrentTextEditor()->hasKeyboardFocus (true); }));
    input.type ("bass\n");

    ASSERT_TRUE (waitFor ([&] { return lastSearchText() == "bass" && namesIn (screen->getResults(), "All").contains ("Night Sweep"); }));
    ASSERT_TRUE (waitFor ([&] { return ! screen->isLocalSearchPending(); }));

    const auto results = screen->getResults();
    EXPECT_EQ (libraryClient().searchQuery.text, "bass");
    EXPECT_EQ (libraryClient().searchQuery.page, 1);
    EXPECT_EQ (libraryClient().searchQuery.numPages, 3); // the store's pagination
    EXPECT_EQ (packNames (results), juce::StringArray ({ "All", "Core", "Night Drive", "User" }));
    EXPECT_EQ (namesIn (results, "All"), juce::StringArray ({ "Deep Bass", "Sub Bass", "Bass Stab", "Warm Pad", "Night Sweep" }));
    EXPECT_EQ (namesIn (results, "Core"), juce::StringArray ({ "Deep Bass", "Warm Pad" }));
    EXPECT_EQ (namesIn (results, "User"), juce::StringArray ({ "Bass Stab" }));
    EXPECT_TRUE ((bool) results.getChildWithName ("packs").getChild (0).getChildWithName ("presets")
                           .getChildWithProperty ("name", "Warm Pad")["owned"]);
    EXPECT_TRUE (waitFor ([&] { return screen->getColumns().getPresetColumn().items.size() == 5; }));

    // The pack node of the store's pack took the library's record once the store sent it.
    ASSERT_TRUE (waitFor ([&] { return (int) screen->getResults().getChildWithName ("packs").getChildWithProperty ("name", "Core")["preset_count"] == 12; }));

    input.click (DesktopInput::at (box, { box.getWidth() - 6, 10 }));
    ASSERT_TRUE (waitFor ([&] { return libraryClient().searchQuery.text.isEmpty() && ! screen->isLocalSearchPending()
                                       && namesIn (screen->getResults(), "All").contains ("Warm Keys"); }));
    input.type ("\x1b");
    EXPECT_EQ (box.getText(), "search");
}

TEST_F (SearchLayouts, TypingTheWordSearchIsNoSearchAndKeepsThePage)
{
    openScreen();
    ASSERT_TRUE (searchDone ({}));
    const auto sent = fake.requestsTo ("presets/get_presets/").size();

    // With an empty query the placeholder's word changes nothing.
    screen->getSearchBox().setText ("Search", juce::sendNotification);
    pumpMessages (50);
    EXPECT_EQ (fake.requestsTo ("presets/get_presets/").size(), sent);

    auto& query = libraryClient().searchQuery;
    screen->getSearchBox().setText ("pad", juce::sendNotification);
    EXPECT_EQ (query.page, 1);
    query.page = 3;
    query.packId = 4;

    screen->getSearchBox().setText ("SEARCH", juce::sendNotification);
    EXPECT_TRUE (query.text.isEmpty());
    EXPECT_EQ (query.page, 3);
    EXPECT_EQ (query.packId, 4);
}

TEST_F (SearchLayouts, AStoredReplyOfAnEarlierSearchIsNotShownAndAReplyNeverEndsTheUsersEdit)
{
    openScreen();
    ASSERT_TRUE (searchDone ({}));

    // The query moves on to "bass" while the store's answer to "pad" is still stored.
    auto& client = libraryClient();
    client.searchQuery.text = "bass";
    screen->clearResults();
    storeReply (client, API_Adaptor::endpoint ("presets/get_presets/").withParameter ("search", "pad"),
                R"({"presets": [{"id": 77, "name": "Old Pad", "pack": "Core"}], "pagination": {"page": 2, "pages": 9}})");
    screen->changeListenerCallback (&client);

    EXPECT_FALSE (namesIn (screen->getResults(), "Core").contains ("Old Pad"));
    EXPECT_NE (client.searchQuery.numPages, 9);

    // A reply for the query while the user types in the box: the edit stays open and keeps its text.
    auto& box = screen->getSearchBox();
    box.showEditor(); // clicks on the box are the search box's own tests
    ASSERT_TRUE (waitFor ([&] { return box.isBeingEdited() && box.getCurrentTextEditor()->hasKeyboardFocus (true); }));
    input.type ("sub");

    storeReply (client, API_Adaptor::endpoint ("presets/get_presets/").withParameter ("search", "bass"),
                R"({"presets": [{"id": 78, "name": "Bass Line", "pack": "Core"}]})");
    screen->changeListenerCallback (&client);

    EXPECT_TRUE (box.isBeingEdited());
    EXPECT_EQ (box.getText (true), "sub");
    EXPECT_TRUE (namesIn (screen->getResults(), "Core").contains ("Bass Line"));
    input.type ("\x1b");
}

TEST_F (SearchLayouts, ABoughtPresetIsMarkedInEveryListAndItsRecordIsAskedThroughTheProcessorsClient)
{
    openScreen();
    ASSERT_TRUE (searchDone ({}));

    auto& client = libraryClient();
    storeReply (client, API_Adaptor::endpoint ("presets/purchase/"), R"({"balance": 23, "preset_id": 12})");
    screen->changeListenerCallback (&client);

    const auto results = screen->getResults();
    const auto all = results.getChildWithName ("packs").getChildWithProperty ("name", "All").getChildWithName ("presets");
    const auto night = results.getChildWithName ("packs").getChildWithProperty ("name", "Night Drive").getChildWithName ("presets");
    EXPECT_TRUE ((bool) all.getChildWithProperty ("id", 12)["owned"]);
    EXPECT_TRUE ((bool) night.getChildWithProperty ("id", 12)["owned"]);

    ASSERT_TRUE (waitFor ([&] { return ! fake.requestsTo ("presets/get_preset/").empty(); }));
    EXPECT_EQ (fake.requestsTo ("presets/get_preset/").front().field ("preset_id"), "12");
    pumpMessages (100);
    EXPECT_TRUE (client.getResult (API_Adaptor::endpoint ("presets/get_preset/")).url.isEmpty()); // not the library's client

    // A reply without a positive id marks nothing and asks for nothing.
    all.getChildWithProperty ("id", 12).removeProperty ("owned", nullptr);
    storeReply (client, API_Adaptor::endpoint ("presets/purchase/"), R"({"balance": 23, "preset_id": 0})");
    screen->changeListenerCallback (&client);
    EXPECT_FALSE (all.getChildWithProperty ("id", 12).hasProperty ("owned"));
}

TEST_F (SearchLayouts, ActivatingATableRowLoadsItsPresetAndARowWithoutNameLoadsNothing)
{
    openScreen();
    ASSERT_TRUE (searchDone ({}));

    auto& table = screen->getResultTable();
    juce::ValueTree row ("object");
    table.setFocusedItem (row, true);
    pumpMessages (30);
    EXPECT_TRUE (processor.presetRequests.isEmpty());

    row.setProperty ("name", "Deep Bass", nullptr);
    table.setFocusedItem (row, true);
    ASSERT_TRUE (waitFor ([&] { return processor.presetRequests.contains ("Deep Bass"); }));

    // The focused entry becoming owned while another preset is loaded leaves the processor's metadata alone.
    processor.getMeta().setProperty ("id", 999, nullptr).setProperty ("name", "Other", nullptr);
    const auto metaBefore = processor.getMeta().createCopy();
    screen->getFocusedTree().getChild (0).setProperty ("id", 101, nullptr).setProperty ("owned", true, nullptr);
    EXPECT_TRUE (processor.getMeta().isEquivalentTo (metaBefore));
}

TEST_F (SearchLayouts, IsLaidOutWideOnlyWhenMoreThanTwiceAsWideAsHigh)
{
    openScreen();

    screen->setSize (500, 200);
    EXPECT_TRUE (screen->getResultTable().isVisible());
    EXPECT_EQ (screen->getResultTable().getBounds(), juce::Rectangle<int> (131, 4, 365, 192));

    screen->setSize (500, 250);
    EXPECT_FALSE (screen->getResultTable().isVisible());
    EXPECT_EQ (screen->getColumns().getBounds(), juce::Rectangle<int> (0, 24, 500, 226));
    EXPECT_EQ (screen->getSearchBox().getBounds(), juce::Rectangle<int> (125, 0, 250, 20));
}

TEST_F (SearchLayouts, APresetProductStartsWithPresetsAndTheModeButtonHiddenTheSamplePlayerWithAudio)
{
    openScreen();
    EXPECT_EQ (libraryClient().searchQuery.searchType, SearchQuery::presets);
    EXPECT_FALSE (screen->getModeButton().isVisible());

    struct SamplePlayer : TestProcessor
    {
        const juce::String getName() const override { return "Ondrell"; }
    } player;

    SearchLayout audio (&player);
    audio.setSize (442, 666);
    EXPECT_EQ (libraryClient().searchQuery.searchType, SearchQuery::audioClips);
    EXPECT_TRUE (audio.getModeButton().isVisible());
    EXPECT_EQ (audio.getModeButton().getButtonText(), "Audio");

    // The mode button repeats the search; it does not switch between presets and audio.
    const auto sent = fake.requestsTo ("audioclip/search_audio/").size();
    audio.getModeButton().triggerClick();
    ASSERT_TRUE (waitFor ([&] { return fake.requestsTo ("audioclip/search_audio/").size() > sent; }));
    EXPECT_EQ (libraryClient().searchQuery.searchType, SearchQuery::audioClips);

    // A product that offers audio as well lets its preset screens show the button.
    TestProcessor both;
    both.showSearchModeButton = true;
    SearchLayout presets (&both);
    presets.setSize (442, 666);
    EXPECT_TRUE (presets.getModeButton().isVisible());
    EXPECT_EQ (presets.getModeButton().getButtonText(), "Presets");
}

TEST_F (SearchLayouts, LocalPresetsWhoseFilesVanishedAreListedOnceThenDroppedFromTheLibrary)
{
    API_Adaptor::setServiceConfig (AppConfig()); // the local half alone
    const auto gone = juce::File::createTempFile (".fx");
    addPreset ("Gone Lead", "Old Pack", -1, gone.getFullPathName());
    addPreset ("Gone Pad", "Old Pack", -1);
    const auto stored = addPreset ("Stored Lead", "Old Pack", 104, gone.getFullPathName()); // bought: kept
    const auto kept = processor.presets.getChildWithProperty ("name", "Bass Stab");        // its file is there

    openScreen();
    ASSERT_TRUE (waitFor ([&] { return ! screen->isLocalSearchPending(); }));
    EXPECT_EQ (namesIn (screen->getResults(), "Old Pack"), juce::StringArray ({ "Gone Lead", "Gone Pad", "Stored Lead" }));
    EXPECT_FALSE (processor.presets.getChildWithProperty ("name", "Gone Lead").isValid());
    EXPECT_FALSE (processor.presets.getChildWithProperty ("name", "Gone Pad").isValid());
    EXPECT_EQ (stored.getParent(), processor.presets);
    EXPECT_EQ (kept.getParent(), processor.presets);

    // The next search no longer sees them, nor the pack that only they were in.
    screen->getSearchBox().setText ("gone", juce::sendNotification);
    ASSERT_TRUE (waitFor ([&] { return ! screen->isLocalSearchPending(); }));
    EXPECT_EQ (packNames (screen->getResults()), juce::StringArray ({ "All" }));
    EXPECT_TRUE (namesIn (screen->getResults(), "All").isEmpty());
}

TEST_F (SearchLayouts, WithoutTheStoreItListsLocalResultsAndSaysOffline)
{
    API_Adaptor::setServiceConfig (AppConfig());
    openScreen();

    ASSERT_TRUE (waitFor ([&] { return ! screen->isLocalSearchPending(); }));
    EXPECT_EQ (namesIn (screen->getResults(), "All"), juce::StringArray ({ "Deep Bass", "Warm Keys", "Sub Bass", "Bass Stab" }));
    EXPECT_FALSE (shared->online);

    screen->getSearchBox().setText ("bass", juce::sendNotification);
    ASSERT_TRUE (waitFor ([&] { return ! screen->isLocalSearchPending(); }));
    EXPECT_EQ (namesIn (screen->getResults(), "All"), juce::StringArray ({ "Deep Bass", "Sub Bass", "Bass Stab" }));

    // The columns show the results at their next tick.
    ASSERT_TRUE (waitFor ([&] { return screen->getColumns().getPresetColumn().items.size() == 3; }));

    // The notice shows beside the search row and hides no result and no control.
    const auto image = renderComponent (*screen);
    const auto notice = screen->getOfflineNoticeArea();
    EXPECT_GE (notice.getWidth(), 50);
    EXPECT_GT (countPaintedPixels (image, notice, 200), notice.getWidth() * notice.getHeight() * 3 / 4);
    expectNothingUnder (*screen, notice);
}

TEST_F (SearchLayouts, SearchesStartedWhileAPassRunsOnTheSearchThreadLeaveOnlyTheLastOnesResults)
{
    API_Adaptor::setServiceConfig (AppConfig()); // the local half alone
    for (int i = 0; i < 4000; ++i)
        addPreset ("Preset " + juce::String (i), "Pack " + juce::String (i % 50), 1000 + i);

    openScreen();
    const juce::StringArray texts { "pre", "preset 1", "3", "preset 12", "7", "set 39" };
    for (int round = 0; round < 5; ++round)
        for (const auto& text : texts)
            screen->getSearchBox().setText (text, juce::sendNotification);

    ASSERT_TRUE (waitFor ([&] { return ! screen->isLocalSearchPending(); }, 20000));
    juce::StringArray expected;
    for (const auto& e : processor.presets)
        if (e["name"].toString().contains ("set 39"))
            expected.add (e["name"].toString());

    EXPECT_EQ (namesIn (screen->getResults(), "All"), expected);
}

// A large library is copied for the search thread over several ticks: entries
// changed, added or dropped meanwhile, before or after the copy's place, are
// searched as they are after the change.
TEST_F (SearchLayouts, ALibraryChangedWhileItIsCopiedForTheSearchThreadIsSearchedAsItIsNow)
{
    API_Adaptor::setServiceConfig (AppConfig()); // the local half alone
    for (int i = 0; i < 4000; ++i)
        addPreset ("Preset " + juce::String (i), "Pack " + juce::String (i % 50), 1000 + i);

    openScreen();
    ASSERT_TRUE (screen->isLocalSearchPending());
    screen->getSearchBox().setText ("set 39", juce::sendNotification);
    pumpMessages (5);

    auto& presets = processor.presets;
    presets.getChild (2).setProperty ("name", "Renamed set 39 early", nullptr);
    presets.getChild (3990).setProperty ("name", "Renamed set 39 late", nullptr);
    presets.getChild (390).setProperty ("name", "No longer matching", nullptr);
    presets.appendChild (juce::ValueTree ("Preset", { { "name", "Added set 39" }, { "pack", "Pack 1" }, { "id", 9000 } }), nullptr);
    presets.removeChild (3939, nullptr);
    screen->getSearchBox().setText ("set 3", juce::sendNotification);
    screen->getSearchBox().setText ("set 39", juce::sendNotification);

    ASSERT_TRUE (waitFor ([&] { return ! screen->isLocalSearchPending(); }, 20000));
    juce::StringArray expected;
    for (const auto& e : presets)
        if (e["name"].toString().contains ("set 39"))
            expected.add (e["name"].toString());

    EXPECT_TRUE (expected.contains ("Renamed set 39 early") && expected.contains ("Added set 39"));
    EXPECT_EQ (namesIn (screen->getResults(), "All"), expected);
}

// A large library's results and the screen's copies of the library are tens
// of thousands of nodes: closing the screen leaves them to another thread,
// which frees them once the screen's parts that showed them have gone.
TEST_F (SearchLayouts, ClosingTheScreenFreesItsResultsAndCopiesOffTheMessageThread)
{
    /** Notes the thread it is freed on. */
    struct FreedOn : juce::ReferenceCountedObject
    {
        explicit FreedOn (std::atomic<std::thread::id>& where) : thread (where) {}
        ~FreedOn() override { thread = std::this_thread::get_id(); }
        std::atomic<std::thread::id>& thread;
    };

    // Held by the library's entry, its copy for the search and the results' copies of it.
    const auto carried = fillLibraryCarrying();
    const auto heldBefore = carried->getReferenceCount();

    openScreen();
    ASSERT_TRUE (waitFor ([&] { return ! screen->isLocalSearchPending() && screen->getColumns().getPresetColumn().items.size() > 0; }, 20000));
    ASSERT_GT (carried->getReferenceCount(), heldBefore + 1);

    // A mark that only a shown result holds.
    std::atomic<std::thread::id> freedOn {};
    screen->getResults().getChildWithName ("packs").getChildWithProperty ("name", "All").getChildWithName ("presets")
        .getChild (0).setProperty ("marker", new FreedOn (freedOn), nullptr);

    window.reset();
    screen.reset();
    ASSERT_TRUE (waitFor ([&] { return freedOn.load() != std::thread::id(); }, 10000));
    EXPECT_NE (freedOn.load(), std::this_thread::get_id());
    EXPECT_TRUE (waitFor ([&] { return carried->getReferenceCount() == heldBefore; }, 10000)) << carried->getReferenceCount();
}

// A closing screen (its window hidden already) ends its search thread without
// waiting for it, and lets go of its copies of the library over the ticks that
// follow, before the screen itself goes; it searches the library no more.
TEST_F (SearchLayouts, WindingDownEndsTheSearchThreadAndLetsGoOfTheLibrarysCopiesBeforeTheScreenGoes)
{
    // Held by the library's entry, the screen's copies of it and the results' copies.
    const auto carried = fillLibraryCarrying();
    const auto heldBefore = carried->getReferenceCount();

    openScreen();
    ASSERT_TRUE (waitFor ([&] { return ! screen->isLocalSearchPending() && screen->getColumns().getPresetColumn().items.size() > 0; }, 20000));

    const auto heldByResults = [&]
    {
        int n = 0;
        std::function<void (const juce::ValueTree&)> visit = [&] (const juce::ValueTree& node)
        {
            n += node["carried"].getObject() == carried.get() ? 1 : 0;
            for (const auto& child : node)
                visit (child);
        };
        visit (screen->getResults());
        return n;
    };
    ASSERT_GT (heldByResults(), 0);
    ASSERT_GT (carried->getReferenceCount(), heldBefore + heldByResults()) << "the screen holds copies of the library";

    EXPECT_FALSE (screen->hasWoundDown());
    screen->windDown();
    ASSERT_TRUE (waitFor ([&] { return screen->hasWoundDown(); }, 10000));
    EXPECT_TRUE (waitFor ([&] { return carried->getReferenceCount() == heldBefore + heldByResults(); }, 10000))
        << carried->getReferenceCount() << " held, " << heldBefore << " by the library, " << heldByResults() << " by the results";

    // A search asked now (a late reply may ask) leaves the library alone.
    screen->getSearchBox().setText ("preset 1", juce::sendNotification);
    pumpMessages (50);
    EXPECT_FALSE (screen->isLocalSearchPending());
    EXPECT_TRUE (screen->hasWoundDown());
    EXPECT_TRUE (waitFor ([&] { return carried->getReferenceCount() == heldBefore + heldByResults(); }, 5000));

    window.reset();
    screen.reset();
    EXPECT_TRUE (waitFor ([&] { return carried->getReferenceCount() == heldBefore; }, 10000)) << carried->getReferenceCount();
}

// A closing screen lets go of its result rows and pack cards as well, a slice
// per tick once its worker has ended, so that deleting it is short; no single
// message takes most of them.
TEST_F (SearchLayouts, WindingDownLetsGoOfTheRowsAndCardsASliceAtATimeBeforeTheScreenGoes)
{
    API_Adaptor::setServiceConfig (AppConfig());
    for (int i = 0; i < 2000; ++i)
        addPreset ("Preset " + juce::String (i), "Pack " + juce::String (i % 200), 1000 + i);

    openScreen();
    auto& columns = screen->getColumns();
    auto& packs = columns.getPackColumn();
    const auto cards = [&] { return packs.items.size() + (int) packs.getNumSpareCards(); };
    ASSERT_TRUE (waitFor ([&] { return ! screen->isLocalSearchPending() && packs.items.size() > 200 && ! packs.isAddingCards(); }, 20000));
    ASSERT_GT (columns.getPresetColumn().items.size(), 0);

    screen->windDown();
    const auto total = cards();
    auto left = total;
    int messagesTakingCards = 0;
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    while (! screen->hasWoundDown() && juce::Time::getMillisecondCounter() < end)
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);

        const auto now = cards();
        EXPECT_LT (left - now, total / 2) << "one message";
        messagesTakingCards += now < left ? 1 : 0;
        left = now;
    }

    ASSERT_TRUE (screen->hasWoundDown());
    EXPECT_GT (messagesTakingCards, 1);
    EXPECT_EQ (cards(), 0);
    EXPECT_TRUE (columns.getPresetColumn().items.isEmpty());
}

TEST_F (SearchLayouts, AStoreReplyThatCannotBeReadShowsTheLocalResultsAndSaysSo)
{
    struct Case { const char* what; FakeService::Reply reply; bool told; };
    const Case cases[] = {
        { "an error page",          FakeService::Reply::hostile ("html"),  true },
        { "nesting past any depth", FakeService::Reply::hostile ("deep"),  true },
        { "a list cut short",       FakeService::Reply::json (R"({"presets": [{"name": "Bass)"), true },
        { "an empty page",          FakeService::Reply::json (R"({"presets": []})"), false },
    };

    openScreen();
    ASSERT_TRUE (waitFor ([&] { return ! screen->isLocalSearchPending(); }));

    // Each case its own text, so that its reply is the one the screen shows.
    const char* const texts[] = { "bass", "bas", "ass", "deep" };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fake.script ("presets/get_presets/", c.reply);
        showMessageWindow ("before");

        const juce::String text (texts[n++]);
        screen->getSearchBox().setText (text, juce::sendNotification);
        ASSERT_TRUE (waitFor ([&]
        {
            const auto reply = libraryClient().getResult (API_Adaptor::endpoint ("presets/get_presets/"));
            return ! screen->isLocalSearchPending() && ScreenReplies::requestField (reply, "search") == text;
        }));
        pumpMessages (200);

        EXPECT_EQ (getLastMessageWindowText(), c.told ? "The store's reply could not be read" : "before");
        EXPECT_TRUE (shared->online) << "the store answered";
        EXPECT_TRUE (namesIn (screen->getResults(), "All").contains ("Deep Bass")) << "the local results show";

        // Told once, however often the shared client's replies are read again.
        showMessageWindow ("after");
        libraryClient().sendSynchronousChangeMessage();
        EXPECT_EQ (getLastMessageWindowText(), "after");
    }
}

TEST_F (SearchLayouts, AStorePageAtTheReplyCapIsCutOrRefusedWithANoticeAndTheMessageThreadKeepsAnswering)
{
    // Valid JSON just under the reply cap: more presets than a page, and more
    // than the reader takes in at all.
    // Each shape its own search text, so that its reply is the one the screen shows.
    struct Shape { int sent; const char* text; int shown; juce::String told; };
    const Shape shapes[] = {
        {  20000, "bass", ReplyBounds::entriesPerList, ReplyBounds::cutNotice ("results", ReplyBounds::entriesPerList, 20000) },
        { 150000, "deep", 0,                           ReplyBounds::refusedNotice ("results") },
    };

    openScreen();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto before = filesOutside (home, userSupportFolder);

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.sent);
        screen->getSearchBox().setText (shape.text, juce::sendNotification);
        ASSERT_TRUE (searchDone (shape.text));
        const auto url = libraryClient().getResult (API_Adaptor::endpoint ("presets/get_presets/")).url;
        ASSERT_EQ (ScreenReplies::requestField (libraryClient().getResult (url), "search"), shape.text);

        const auto json = jsonAtTheCap (R"({"presets": [)", shape.sent, [] (int i)
        {
            return R"({"id": )" + std::to_string (100000 + i) + R"(, "name": "Store )" + std::to_string (i) + R"(", "pack": "Far")";
        }, R"(], "pagination": {"page": 1, "pages": 1}})");
        ASSERT_LT (json.size(), (size_t) API_Adaptor::maxReplyBytes);

        showMessageWindow ("before");
        const auto idle = PostedMessageProbe::longestWaitWhileIdleMs();
        PostedMessageProbe probe;
        ASSERT_TRUE (storeAsTheWorkerDoes (libraryClient(), url, json));
        ASSERT_TRUE (waitFor ([&] { return getLastMessageWindowText() != "before"; }, 20000)) << "the user is told nothing";
        pumpMessages (300);

        EXPECT_EQ (getLastMessageWindowText(), shape.told);
        EXPECT_EQ (namesIn (screen->getResults(), "Far").size(), shape.shown);
        EXPECT_TRUE (namesIn (screen->getResults(), "All").contains ("Deep Bass")) << "the local results show";
        // ThreadSanitizer slows every step many times over: there the test
        // checks the threads' handing over, not the timing.
       #if ! defined (__SANITIZE_THREAD__)
        EXPECT_LT (probe.longestWaitMs(), PostedMessageProbe::answerBoundMs + idle) << "idle: " << idle;
       #endif
    }

    EXPECT_EQ (filesOutside (home, userSupportFolder), before);
}
