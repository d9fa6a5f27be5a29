/*
 * Drives the table's cells the way a user would, with real pointer input on a test display, and
 * also calls the cell's menu functions directly where no display is needed. The store is played by
 * a fake service: a test scripts replies, acts, then waits until the expected requests were
 * recorded or the row or cell changed. The rows are value trees shared with the table, so a
 * purchase shows up as the "owned" property of the same tree the test holds. Work is asynchronous
 * throughout, hence a positive result is polled with waitFor, while a result that must not come is
 * checked after messages were pumped for a while.
 */
#include "screens/ValueTreeTableFixture.h"

#include "editor/MessageWindow.h"

// What a user does with the table's cells: buying, dragging, and a developer's menu.
namespace
{
    // Adds to the table fixture what these tests share: a developer sign-in, a click on a buy
    // button, and helpers that turn a menu into something comparable. The tests that build a
    // CellComponent themselves need no display, and the others skip without one.
    class TableCellActions : public TableTest
    {
    protected:
        // Closes menus a test left open and empties the developer list, so that neither reaches
        // the next test. The base class comes last because its own tear-down ends the fixture this
        // code still uses.
        void TearDown() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            data().config.developerAccounts.clear();
            TableTest::TearDown();
        }

        // The listed address has to equal the one signIn uses, the same address the delete request
        // carries further down. Signing in alone gives an ordinary user, who gets no menu.
        void signInAsDeveloper()
        {
            signIn();
            data().config.developerAccounts = { "ana@example.com" };
        }

        /** Clicks the buy button of a row once it shows. */
        bool clickBuy (int row)
        {
            auto* cell = cellAt (row, 3);
            // The null check comes first, so a row without a cell yields false instead of a crash.
            // The wait matters because the click is aimed at the button's place on the screen,
            // which is only meaningful once the button is showing.
            if (cell == nullptr || ! waitFor ([&] { return cell->getBuyButton().isShowing(); }))
                return false;

            input->click (DesktopInput::centreOf (cell->getBuyButton()));
            // Gives the click time to be handled. The store's answer may still be under way when
            // this returns true, so callers wait for the outcome themselves.
            pumpMessages (50);
            return true;
        }

        // Counts modal components of every kind, so it also answers true for a modal window that
        // is not a menu. It becomes false only when all of them have gone.
        static bool menuIsOpen() { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }

        // Flattens the top level of a menu into one string per item, in order: a separator becomes
        // "--" and a ticked item gets " *" appended, as in "Night Drive *". Sub-menus are not
        // entered; pass them in separately through packsOf.
        static juce::StringArray itemsOf (const juce::PopupMenu& menu)
        {
            juce::StringArray items;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                items.add (it.getItem().isSeparator ? juce::String ("--") : it.getItem().text + (it.getItem().isTicked ? " *" : ""));
            return items;
        }

        // Relies on "Packs" being the first item. The result is null for an empty menu or a first
        // item without a sub-menu. The menu keeps ownership, so the pointer must be fetched again
        // after the menu was rebuilt or replaced.
        static const juce::PopupMenu* packsOf (const juce::PopupMenu& menu)
        {
            juce::PopupMenu::MenuItemIterator it (menu);
            return it.next() ? it.getItem().subMenu.get() : nullptr;
        }
    };
}

// Runs one purchase per search type against the same fake service. Each case opens a new table
// over new rows and buys row 1, whose id is 12 unless the case removes it.
TEST_F (TableCellActions, TheBuyButtonBuysByTheListsSearchTypeAndMarksTheRowOwned)
{
    if (! takeDisplay())
        GTEST_SKIP() << "needs the test display";

    signIn();

    // A null path means that the click must send nothing at all; otherwise it names the request
    // the purchase must make.
    struct Case { const char* searchType; bool withId; const char* path; };
    const Case cases[] = {
        { "presets", true, "presets/purchase/" },
        { "clips", true, "clips/purchase" },
        { "packs", true, nullptr },
        { "", true, "clips/purchase" },  // no search type: a row with an id is a clip
        { "", false, nullptr },
    };

    for (const auto& c : cases)
    {
        auto rows = storeListing (c.searchType);
        if (! c.withId)
            rows.getChild (1).removeProperty ("id", nullptr);

        openTable (rows, { "name", "user_name", "price" });
        // The fake's record grows across the loop, so each case compares with counts taken just
        // before its click. "clips/purchase" occurs in two cases: the second one starts with
        // earlier = 1 and must end with 2.
        const auto before = fake.count();
        const auto earlier = c.path != nullptr ? fake.requestsTo (c.path).size() : 0u;
        ASSERT_TRUE (clickBuy (1)) << c.searchType;

        if (c.path != nullptr)
        {
            EXPECT_TRUE (waitFor ([&] { return rows.getChild (1).hasProperty ("owned"); })) << c.searchType;
        }

        const auto bought = rows.getChild (1)["owned"];
        if (c.path == nullptr)
        {
            // Compares the count of all requests, not just purchases, so a request to some
            // unexpected path would be noticed too.
            EXPECT_EQ (fake.count(), before) << c.searchType;
            EXPECT_TRUE (bought.isVoid()) << c.searchType;
            EXPECT_TRUE (cellAt (1, 3)->getBuyButton().isVisible());
            continue;
        }

        const auto seen = fake.requestsTo (c.path);
        ASSERT_EQ (seen.size(), earlier + 1) << c.searchType;
        // The path goes into a std::string because comparing two char pointers would compare
        // addresses, not text. Clips send their id as "clip_id", presets as "preset_id".
        EXPECT_EQ (seen.back().field (std::string (c.path) == "clips/purchase" ? "clip_id" : "preset_id"), "12");
        EXPECT_TRUE ((bool) bought) << c.searchType;
        // The row is marked before the cell necessarily follows, so the button's disappearance is
        // waited for. The cell is looked up anew at each poll instead of being kept across a
        // refresh of the table.
        EXPECT_TRUE (waitFor ([&] { return ! cellAt (1, 3)->getBuyButton().isVisible(); }));
        EXPECT_EQ (cellAt (1, 3)->getCellText(), "Owned");
    }
}

// Goes through three attempts on one table: signed out, refused by the store, and successful. The
// first two use row 1 (id 12) and the last uses row 2 (id 13), so the ids in the later requests
// tell which attempt caused them.
TEST_F (TableCellActions, OnlyABoughtClipIsReportedToTheStoreAndAFailedPurchaseChangesNothing)
{
    if (! takeDisplay())
        GTEST_SKIP() << "needs the test display";

    auto rows = storeListing ("clips");
    openTable (rows, { "name", "user_name", "price" });

    // Signed out: the client says so and nothing is sent.
    ASSERT_TRUE (clickBuy (1));
    EXPECT_EQ (getLastMessageWindowText(), "Not Logged In!");
    EXPECT_TRUE (fake.requestsTo ("clips/purchase").empty());

    signIn();
    // The refusal is scripted only after the signed-out attempt, which never reaches the service.
    fake.script ("clips/purchase", FakeService::Reply::error ("error_message", "Insufficient balance"));
    ASSERT_TRUE (clickBuy (1));
    EXPECT_TRUE (waitFor ([] { return getLastMessageWindowText() == "Insufficient balance"; }));
    EXPECT_FALSE (rows.getChild (1).hasProperty ("owned"));
    EXPECT_TRUE (cellAt (1, 3)->getBuyButton().isVisible());

    fake.clearScripts();
    ASSERT_TRUE (clickBuy (2));
    // Both follow-up requests must have been made exactly once. As their id is 13, the refused
    // purchase of id 12 cannot have caused either.
    ASSERT_TRUE (waitFor ([&] { return fake.requestsTo ("presets/CW_asset_purchased/").size() == 1
                                       && fake.requestsTo ("audioclip/get_audio_info/").size() == 1; }));
    EXPECT_EQ (fake.requestsTo ("presets/CW_asset_purchased/")[0].field ("id"), "13");
    EXPECT_EQ (fake.requestsTo ("audioclip/get_audio_info/")[0].field ("id"), "13");
    // Two purchases were sent, the refused and the accepted one; the signed-out click added none.
    EXPECT_EQ (fake.requestsTo ("clips/purchase").size(), 2u);
    EXPECT_TRUE ((bool) rows.getChild (2)["owned"]);
}

// Row 0 has both a local path and a preview link, row 1 only the link. The expected descriptions
// show that the path wins and the link is the fallback.
TEST_F (TableCellActions, DraggingACellCarriesTheRowsFileReferenceOnceItMovedTenPixels)
{
    if (! takeDisplay())
        GTEST_SKIP() << "needs the test display";

    auto rows = storeListing();
    rows.getChild (0).setProperty ("preview_link", media ("pad_p.mp3"), nullptr)
                     .setProperty ("path", "/home/ana/Presets/Warm Pad.fx", nullptr);
    rows.getChild (1).setProperty ("preview_link", media ("sweep_p.mp3"), nullptr);
    openTable (rows, { "name", "user_name", "price" });

    const std::pair<int, juce::String> cases[] = { { 0, "/home/ana/Presets/Warm Pad.fx" }, { 1, media ("sweep_p.mp3") } };
    for (const auto& [row, description] : cases)
    {
        auto* cell = cellAt (row, 1);
        ASSERT_NE (cell, nullptr);
        const auto start = inCell (row, 1);

        input->moveTo (start);
        input->press();
        // The distance counts from the press: 5 and 9 pixels leave the drag inactive, while the
        // move to 10 and on to 30 starts it. Steps on both sides of the limit pin it down.
        input->moveTo (start + juce::Point<int> (5, 0));
        input->moveTo (start + juce::Point<int> (9, 0));
        EXPECT_FALSE (cell->isDragAndDropActive()) << row;

        input->moveTo (start + juce::Point<int> (10, 0));
        input->moveTo (start + juce::Point<int> (30, 0));
        EXPECT_TRUE (cell->isDragAndDropActive()) << row;
        EXPECT_EQ (cell->getCurrentDragDescription().toString(), description);
        // Ends the drag before the next row is tried; otherwise the button would still be down
        // when the second press comes.
        input->release();
        pumpMessages (50);
    }
}

// Uses one table for a whole session: a right click as an ordinary user, then as a developer one
// choice from the "Packs" sub-menu and one "Delete". The order matters, because the request counts
// add up and the deletion empties the cell that the earlier steps click.
TEST_F (TableCellActions, ARightClickFocusesTheRowAndOpensADevelopersMenuWhichAddsToAPackAndDeletes)
{
    if (! takeDisplay())
        GTEST_SKIP() << "needs the test display";

    auto rows = storeListing();
    auto& shown = openTable (rows, { "name", "user_name", "price" });

    signIn();
    input->click (inCell (2, 1), 3);
    pumpMessages (100);
    // An ordinary user's right click still moves the focus to row 2, but opens no menu and does
    // not even ask for the pack list.
    EXPECT_FALSE (menuIsOpen());
    EXPECT_EQ (shown.getFocusedItem()["name"].toString(), "Glass Bells");
    EXPECT_TRUE (fake.requestsTo ("presets/list_packs/").empty());

    signInAsDeveloper();
    input->click (inCell (1, 1), 3);
    // The click first sends the request for the packs, and the menu opens once they came, so its
    // opening has to be waited for.
    ASSERT_TRUE (waitFor ([] { return menuIsOpen(); }));
    EXPECT_EQ (shown.getFocusedItem()["name"].toString(), "Night Sweep");
    ASSERT_EQ (fake.requestsTo ("presets/list_packs/").size(), 1u);
    EXPECT_EQ (fake.requestsTo ("presets/list_packs/")[0].field ("product"), "Fendril");

    // Into "Packs", whose sub-menu lists the store's packs: "Core" takes the preset.
    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (menu, nullptr);
    ASSERT_GE (menu->getNumChildComponents(), 2);
    auto& desktop = juce::Desktop::getInstance();
    // A sub-menu opens as a desktop window of its own. Counting the windows before the pointer
    // moves onto "Packs" lets the test notice the new one, which is then the last in the desktop's
    // list.
    const auto windows = desktop.getNumComponents();
    input->moveTo (DesktopInput::centreOf (*menu->getChildComponent (0)));
    ASSERT_TRUE (waitFor ([&] { return desktop.getNumComponents() > windows; }));
    auto* packs = desktop.getComponent (desktop.getNumComponents() - 1);
    ASSERT_EQ (packs->getNumChildComponents(), 2);
    input->moveTo (DesktopInput::centreOf (*packs->getChildComponent (0)));
    pumpMessages (400); // a menu ignores a click that comes the moment it opens
    input->click (DesktopInput::centreOf (*packs->getChildComponent (0)));
    ASSERT_TRUE (waitFor ([&] { return fake.requestsTo ("presets/add_preset_to_pack/").size() == 1; }));
    EXPECT_EQ (fake.requestsTo ("presets/add_preset_to_pack/")[0].field ("pack_id"), "4");
    EXPECT_EQ (fake.requestsTo ("presets/add_preset_to_pack/")[0].field ("preset_id"), "12");
    // The first menu must be gone before the next right click. Otherwise the wait for an open menu
    // would be satisfied by the old one, and the click would go to it.
    ASSERT_TRUE (waitFor ([] { return ! menuIsOpen(); }));

    // "Delete": the store confirms, and the cell lets its row go.
    input->click (inCell (1, 1), 3);
    ASSERT_TRUE (waitFor ([] { return menuIsOpen(); }));
    menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    // Child 1 is "Delete", right after "Packs". The pause before the click is needed for the same
    // reason as in the sub-menu above.
    input->moveTo (DesktopInput::centreOf (*menu->getChildComponent (1)));
    pumpMessages (400);
    input->click (DesktopInput::centreOf (*menu->getChildComponent (1)));
    ASSERT_TRUE (waitFor ([&] { return fake.requestsTo ("presets/delete/").size() == 1; }));
    ASSERT_TRUE (waitFor ([&] { return ! cellAt (1, 1)->row.isValid(); }));
    EXPECT_EQ (cellAt (1, 2)->getCellText(), "Ana"); // the other cells wait for the table's next refresh
}

// Builds the menu without showing it, then hands chosen item ids straight to the handler. This
// checks the texts, the mapping from items to packs and the case of a missing pack list without
// pointer input.
TEST_F (TableCellActions, TheDeveloperMenuListsTheStoresPacksTheRowsOwnTickedAndAddsToAnyPackId)
{
    signInAsDeveloper();
    auto rows = storeListing();
    RecordingTable shown { rows };
    CellComponent cell (&shown, rows.getChild (1), "name");

    // Makes the request and fetches its answer in one call on the test's own thread, so the list
    // is there when the menu is built.
    const auto packList = [] { return CellComponent::fetchPackList (CellComponent::packListRequest()); };
    auto built = cell.buildDeveloperMenu (packList());
    // Eight entries: the two commands, a separator and five lines for the row's properties. The
    // row's pack is "Night Drive", which is why that pack alone is ticked in the sub-menu.
    EXPECT_EQ (itemsOf (built.menu), juce::StringArray ({ "Packs", "Delete", "--", "name: Night Sweep", "user_name: ana",
                                                          "pack: Night Drive", "price: 4.5", "id: 12" }));
    ASSERT_NE (packsOf (built.menu), nullptr);
    EXPECT_EQ (itemsOf (*packsOf (built.menu)), juce::StringArray ({ "Core", "Night Drive *" }));

    // A pack with a large id, and the lines of the properties, which do nothing.
    fake.script ("presets/list_packs/", FakeService::Reply::json (R"({"packs": [{"id": 1234, "name": "Big Pack"}, {"id": 7, "name": "Core"}]})"));
    built = cell.buildDeveloperMenu (packList());
    // Item ids are collected from the menu instead of being assumed, because an item's id need not
    // equal its pack's id: built.packIds is what leads from one to the other. Items with id 0 and
    // the delete item are left out of the second list.
    juce::Array<int> packItems, otherItems;
    for (juce::PopupMenu::MenuItemIterator it (*packsOf (built.menu)); it.next();)
        packItems.add (it.getItem().itemID);
    for (juce::PopupMenu::MenuItemIterator it (built.menu); it.next();)
        if (it.getItem().itemID != 0 && it.getItem().itemID != CellComponent::deleteItemId)
            otherItems.add (it.getItem().itemID);

    ASSERT_EQ (packItems.size(), 2);
    for (const auto item : otherItems)
        CellComponent::menuItemChosen (item, &cell, built.packIds);
    // Zero is what a JUCE menu reports when it is closed without a choice. It must do nothing,
    // just like the property lines.
    CellComponent::menuItemChosen (0, &cell, built.packIds);
    pumpMessages (200);
    EXPECT_TRUE (fake.requestsTo ("presets/add_preset_to_pack/").empty());

    // Comes after the choices that must have no effect, so that the check for an empty record
    // above still means something. The first pack item has to lead to pack 1234, whatever its own
    // item id is.
    CellComponent::menuItemChosen (packItems[0], &cell, built.packIds);
    ASSERT_TRUE (waitFor ([&] { return ! fake.requestsTo ("presets/add_preset_to_pack/").empty(); }));
    const auto added = fake.requestsTo ("presets/add_preset_to_pack/");
    ASSERT_EQ (added.size(), 1u);
    EXPECT_EQ (added[0].field ("pack_id"), "1234");
    EXPECT_EQ (added[0].field ("preset_id"), "12");

    // Without an answer the packs are missing; the rest is there.
    fake.script ("presets/list_packs/", FakeService::Reply::page (503, "<html>busy</html>"));
    built = cell.buildDeveloperMenu (packList());
    // The "Packs" item keeps a sub-menu, only an empty one, so packsOf does not return null here.
    // The total stays at eight entries.
    EXPECT_EQ (packsOf (built.menu)->getNumItems(), 0);
    EXPECT_EQ (itemsOf (built.menu)[1], "Delete");
    EXPECT_EQ (itemsOf (built.menu).size(), 8);
}

// Each case starts with fresh rows and a fresh cell, scripts one reply and chooses "Delete"
// directly. Both spellings of the error key must yield the store's own message, and an answer that
// is no JSON yields a general one.
TEST_F (TableCellActions, DeleteClearsTheCellOnlyWhenTheStoreConfirmsAndShowsItsErrorOtherwise)
{
    signInAsDeveloper();

    // A null message means that no message window may appear.
    struct Case { const char* what; FakeService::Reply reply; bool cleared; const char* message; };
    const Case cases[] = {
        { "refused", FakeService::Reply::error ("error_message", "Not your preset"), false, "Not your preset" },
        { "refused, other key", FakeService::Reply::error ("errorMessage", "Unknown preset"), false, "Unknown preset" },
        { "no answer", FakeService::Reply::page (500, "<html>down</html>"), false, "Delete Failed!" },
        { "confirmed", FakeService::Reply::json (R"({"ok": true})"), true, nullptr },
    };

    for (const auto& c : cases)
    {
        auto rows = storeListing();
        RecordingTable shown { rows };
        CellComponent cell (&shown, rows.getChild (1), "name");
        fake.script ("presets/delete/", c.reply);
        // The "-" is a marker: it replaces the text left by the case before, so any other text
        // afterwards comes from this deletion.
        showMessageWindow ("-");

        CellComponent::menuItemChosen (CellComponent::deleteItemId, &cell, {});
        // Ends on either outcome, a cleared cell or a new message, so a wrong result fails in the
        // checks below and not by a timeout. The short pump afterwards lets a second, unwanted
        // effect show up.
        ASSERT_TRUE (waitFor ([&] { return ! cell.row.isValid() || getLastMessageWindowText() != "-"; })) << c.what;
        pumpMessages (50);

        EXPECT_EQ (! cell.row.isValid(), c.cleared) << c.what;
        EXPECT_EQ (cell.getCellText(), c.cleared ? "" : "Night Sweep") << c.what;
        EXPECT_EQ (getLastMessageWindowText(), c.message != nullptr ? c.message : "-") << c.what;
        EXPECT_EQ (rows.getNumChildren(), 4) << c.what; // the list itself waits for the next refresh
    }

    const auto seen = fake.requestsTo ("presets/delete/");
    ASSERT_EQ (seen.size(), 4u);
    // The first of the four requests stands for all: it names the preset by id and by name, and
    // the account by its address.
    EXPECT_EQ (seen[0].field ("id"), "12");
    EXPECT_EQ (seen[0].field ("preset_name"), "Night Sweep");
    EXPECT_EQ (seen[0].field ("email"), "ana@example.com");
}

// The answer belongs to the row that was shown when the deletion was asked for. If the handler
// cleared the cell without comparing, a scrolled table would lose the text of an unrelated row.
TEST_F (TableCellActions, ADeleteAnswerLeavesTheRowACellShowsByThen)
{
    signInAsDeveloper();
    auto rows = storeListing();
    RecordingTable shown { rows };
    CellComponent cell (&shown, rows.getChild (1), "name");
    fake.script ("presets/delete/", FakeService::Reply::json (R"({"ok": true})", 300));

    CellComponent::menuItemChosen (CellComponent::deleteItemId, &cell, {});

    // The table scrolls before the store answers: the cell now shows another row.
    cell.row = rows.getChild (2);
    ASSERT_TRUE (waitFor ([&] { return fake.requestsTo ("presets/delete/").size() == 1; }));
    pumpMessages (2000);

    // Comparing value trees compares identity, not content, so this demands the very same row and
    // not one that looks alike.
    EXPECT_EQ (cell.row, rows.getChild (2));
}

// The store's answers come on workers: while the store holds them the
// message thread runs on, and each answer still lands where it belongs.
TEST_F (TableCellActions, StoreActionsRunOnWorkerThreadsAndTheirAnswersLandLater)
{
    if (! takeDisplay())
        GTEST_SKIP() << "needs the test display";

    signInAsDeveloper();
    auto rows = storeListing();
    openTable (rows, { "name", "user_name", "price" });

    // Takes the reply by value and returns it marked as held, which makes the service keep it back
    // until release is called.
    const auto held = [] (FakeService::Reply reply) { reply.held = true; return reply; };
    fake.script ("presets/purchase/", held (FakeService::Reply::json (R"({"balance": 2})")));
    fake.script ("presets/list_packs/", held (FakeService::Reply::json (R"({"packs": [{"id": 4, "name": "Core"}, {"id": 9, "name": "Night Drive"}]})")));
    fake.script ("presets/delete/", held (FakeService::Reply::json (R"({"ok": true})")));

    // The deletion is asked from a cell of a table apart: the purchase's
    // answer marks its row owned, and the shown table then gives each of its
    // cells its row again, which would undo a cleared cell of its own
    // whichever answer came first.
    auto others = storeListing();
    RecordingTable apart { others };
    CellComponent deleted (&apart, others.getChild (2), "name");

    ASSERT_TRUE (clickBuy (1));
    input->click (inCell (1, 1), 3);
    CellComponent::menuItemChosen (CellComponent::deleteItemId, &deleted, {});
    // Waits until all three requests have arrived. Since none is answered yet, the checks that
    // follow prove that nothing changes early; that this code runs at all shows that the message
    // thread was not blocked.
    ASSERT_TRUE (waitFor ([&] { return fake.requestsTo ("presets/purchase/").size() == 1
                                       && fake.requestsTo ("presets/list_packs/").size() == 1
                                       && fake.requestsTo ("presets/delete/").size() == 1; }));
    pumpMessages (200);
    EXPECT_FALSE (rows.getChild (1).hasProperty ("owned"));
    EXPECT_FALSE (menuIsOpen());
    EXPECT_TRUE (deleted.row.isValid()) << "the row stays until the store confirms";

    // Lets all held answers go together. The checks below wait for each effect separately and do
    // not rely on the order in which the answers land.
    fake.release();
    ASSERT_TRUE (waitFor ([&] { return (bool) rows.getChild (1)["owned"]; }));
    EXPECT_EQ (getLastMessageWindowText(), "Purchase Complete!");
    EXPECT_TRUE (waitFor ([&] { return ! deleted.row.isValid(); }));
    ASSERT_TRUE (waitFor ([] { return menuIsOpen(); }));

    // The menu shows the packs that came.
    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (menu, nullptr);
    auto& desktop = juce::Desktop::getInstance();
    const auto windows = desktop.getNumComponents();
    input->moveTo (DesktopInput::centreOf (*menu->getChildComponent (0)));
    ASSERT_TRUE (waitFor ([&] { return desktop.getNumComponents() > windows; }));
    EXPECT_EQ (desktop.getComponent (desktop.getNumComponents() - 1)->getNumChildComponents(), 2);
}
