/*
 * Drives the pack and preset columns in a real window with simulated mouse input, over a results
 * tree that each test fills. SetUp hands the tree to the columns, and they rebuild in a later turn
 * of the message loop after it changes, so tests wait for cards and rows before they click or
 * compare. Clicks lead to selection, downloads, purchases and paging, which the tests confirm in
 * the tree, on disk and in the requests the fake service received. User data, developer accounts
 * and the downloads folder are shared state, which TearDown clears.
 */
#include "core/Shared.h"
#include "editor/MessageWindow.h"
#include "screens/ScreenFixture.h"
#include "screens/SearchColsPackItem.h"
#include "screens/SearchColsPresetItem.h"
#include "screens/SearchResults.h"
#include "screens/SearchScreenFixture.h"

// The result columns over a results tree of the test's own, in a real window.
namespace
{
    class ResultColumns : public SearchScreenTest
    {
    protected:
        void SetUp() override
        {
            SearchScreenTest::SetUp();
            // A skip in the base SetUp returns only from that function, so it has to be asked for
            // here before anything is built. TearDown still runs then, and resetting the empty
            // pointers does nothing.
            if (IsSkipped())
                return;

            columns = std::make_unique<SearchCols> (&processor);
            columns->setSize (442, 600);
            // The columns follow this very ValueTree object, not just its present content:
            // assigning another tree to results reaches them as well.
            columns->setResultsTree (results);
            window = std::make_unique<TestWindow> (*columns);
        }

        void TearDown() override
        {
            // The window shows the columns by reference, so it has to go before them.
            window.reset();
            columns.reset();
            shared->config.developerAccounts.clear();
            shared->userData.removeAllProperties (nullptr);
            shared->userData.removeAllChildren (nullptr);
            downloadsFolder.deleteRecursively();
            SearchScreenTest::TearDown();
        }

        // Entry ids are id * 100 + i, so pack 4 holds 400 and 401. The list is complete before the
        // pack joins the results, and the returned tree is the same node, so callers can go on
        // adding to it. With store set, entry 0 of "Night Drive" links to media/NightDrive0.fx.
        juce::ValueTree addPack (const juce::String& name, int id, int entries, bool store = false)
        {
            auto pack = treeOf ("pack", { { "name", name }, { "id", id } });
            auto list = pack.getOrCreateChildWithName ("presets", nullptr);
            for (int i = 0; i < entries; ++i)
            {
                auto entry = treeOf ("object", { { "name", name + " " + juce::String (i) }, { "id", id * 100 + i }, { "pack", name } });
                if (store)
                    entry.setProperty ("download_link", fake.baseUrl() + "media/" + name.removeCharacters (" ") + juce::String (i) + ".fx", nullptr);
                list.appendChild (entry, nullptr);
            }
            results.getOrCreateChildWithName ("packs", nullptr).appendChild (pack, nullptr);
            return pack;
        }

        SearchCols::PackColumn& packs() { return columns->getPackColumn(); }
        SearchCols::PresetColumn& rows() { return columns->getPresetColumn(); }

        // Scrolls first, because a row out of view has no component to point at. The row lands 40
        // px below the top where it can: row 10 scrolls to 240 - 40 = 200, row 0 stays at 0. x
        // counts from the row's left edge, and 10 is half its height.
        juce::Point<int> rowPoint (int row, int x)
        {
            columns->getPresetViewport().setViewPosition (0, juce::jmax (0, row * SearchCols::PresetColumn::rowPitch - 40));
            return DesktopInput::at (*rows().componentForRow (row), { x, 10 });
        }

        void signIn()
        {
            shared->userData.setProperty ("email", "ana@example.com", nullptr).setProperty ("id", 7, nullptr);
            // The adaptor gets the shared node itself, so a balance it stores after a purchase can
            // be read from userData.
            API_Adaptor::setUserTree (shared->userData);
        }

        // Lists the rows that have components, which is the whole list only while it is short
        // enough to fit the view.
        juce::StringArray shownNames()
        {
            juce::StringArray names;
            for (auto* row : rows().items)
                names.add (row->getDisplayName());
            return names;
        }

        // Declared before the columns, so it is destroyed after them.
        juce::ValueTree results = SearchResults::makeEmpty();
        std::unique_ptr<SearchCols> columns;
        std::unique_ptr<TestWindow> window;
    };
}

TEST_F (ResultColumns, TheColumnsMirrorTheResultsTreeAsItGrowsAndEmptyWhenItIsReplaced)
{
    addPack ("All", -1, 3);
    addPack ("Core", 4, 2);
    ASSERT_TRUE (waitFor ([&] { return packs().items.size() == 2 && rows().items.size() == 3; }));

    // The first card is selected, square, and its list is shown; the others are half as high.
    const auto w = packs().getWidth();
    // Half of the 442 px width is 221; 4 px and the scroll bar come off that.
    EXPECT_EQ (w, 221 - 4 - columns->getPackViewport().getScrollBarThickness());
    EXPECT_EQ (packs().selectedPack["name"].toString(), "All");
    EXPECT_EQ (packs().items[0]->getBounds(), juce::Rectangle<int> (0, 0, w, w));
    EXPECT_EQ (packs().items[1]->getBounds(), juce::Rectangle<int> (0, w + 2, w, w / 2));
    // Each card is followed by 2 px, and 16 px close the column. Were w 200, that would be 200 + 2
    // + 100 + 2 + 16 = 320.
    EXPECT_EQ (packs().getHeight(), w + 2 + w / 2 + 2 + 16);
    EXPECT_EQ (shownNames(), juce::StringArray ({ "All 0", "All 1", "All 2" }));

    // A pack whose name is shown already gets no second card; a new name is appended.
    addPack ("Core", 4, 1);
    addPack ("Night Drive", 5, 1);
    ASSERT_TRUE (waitFor ([&] { return packs().items.size() == 3; }));
    // Night Drive is child 3 of the tree, behind the second Core, but card 2: cards and tree
    // children need not share an index.
    EXPECT_EQ (packs().items[2]->pack["name"].toString(), "Night Drive");

    // An entry added to the shown list gets its row at its index.
    auto all = results.getChildWithName ("packs").getChild (0).getChildWithName ("presets");
    all.addChild (treeOf ("object", { { "name", "Inserted" }, { "id", 99 } }), 1, nullptr);
    ASSERT_TRUE (waitFor ([&] { return rows().items.size() == 4; }));
    EXPECT_EQ (shownNames(), juce::StringArray ({ "All 0", "Inserted", "All 1", "All 2" }));

    // An entry of another pack's list takes the library's id for its pack.
    shared->getLibraryManager()->storePack ("Test", treeOf ("pack", { { "name", "Core" }, { "id", 44 } }));
    auto stray = treeOf ("object", { { "name", "Stray" }, { "pack", "Core" }, { "pack_id", 9 } });
    results.getChildWithName ("packs").getChild (1).getChildWithName ("presets").appendChild (stray, nullptr);
    // Checked without a wait, as the id is written while the entry is being added. Neither the
    // entry's own 9 nor the shown pack's 4 remains.
    EXPECT_EQ ((int) stray["pack_id"], 44);

    // Replacing the tree empties both columns at once; they fill from the new tree.
    auto* coreCard = packs().items[1];
    ASSERT_EQ (coreCard->pack["name"].toString(), "Core");
    results = SearchResults::makeEmpty();
    EXPECT_TRUE (packs().items.isEmpty());
    EXPECT_TRUE (rows().items.isEmpty());
    EXPECT_FALSE (packs().selectedPack.isValid());
    // A rebuild still waiting from the old tree would run here and must not bring its cards back.
    pumpMessages (50);
    EXPECT_TRUE (packs().items.isEmpty());

    addPack ("User", -1, 1);
    ASSERT_TRUE (waitFor ([&] { return packs().items.size() == 1 && rows().items.size() == 1; }));

    // A pack shown before comes back on its old card, which shows the new entry.
    const auto newCore = addPack ("Core", 4, 2);
    ASSERT_TRUE (waitFor ([&] { return packs().items.size() == 2; }));
    EXPECT_EQ (packs().items[1], coreCard);
    EXPECT_EQ (coreCard->pack, newCore);
    // The card was reused, but the selection belongs to User, the first pack of the new tree.
    EXPECT_FALSE (coreCard->selected);
    EXPECT_EQ (packs().selectedPack["name"].toString(), "User");

    // A rebuild posted for a view that has gone does nothing.
    addPack ("Late", 8, 1);
    // No messages run between the change and this reset, so the rebuild is still pending when the
    // columns go.
    window.reset();
    columns.reset();
    pumpMessages (50);
}

// New results come in a message (a finished search). JUCE runs every message
// posted meanwhile in the same turn of its loop, so the columns fill at a
// tick of their own rather than adding to that turn.
TEST_F (ResultColumns, NewResultsAreShownInALaterTurnOfTheLoopThanTheMessageThatBringsThem)
{
    // Built apart from results, so that the columns receive it whole in a single assignment.
    auto next = SearchResults::makeEmpty();
    auto all = treeOf ("pack", { { "name", "All" }, { "id", -1 } });
    for (int i = 0; i < 3; ++i)
        all.getOrCreateChildWithName ("presets", nullptr).appendChild (treeOf ("object", { { "name", "Found " + juce::String (i) }, { "id", i } }), nullptr);
    next.getOrCreateChildWithName ("packs", nullptr).appendChild (all, nullptr);

    // Both messages write to these locals by reference, so the test has to wait for checked before
    // it leaves.
    bool checked = false, shownInThatTurn = false;
    juce::MessageManager::callAsync ([&]
    {
        results = next;
        // Posted after the assignment, so it runs behind a message the columns might have posted
        // in response. Columns that filled by such a message would already show their items here.
        juce::MessageManager::callAsync ([&]
        {
            shownInThatTurn = ! packs().items.isEmpty() || ! rows().items.isEmpty();
            checked = true;
        });
    });

    ASSERT_TRUE (waitFor ([&] { return checked; }));
    EXPECT_FALSE (shownInThatTurn);
    ASSERT_TRUE (waitFor ([&] { return packs().items.size() == 1 && rows().items.size() == 3; }));
    EXPECT_EQ (shownNames(), juce::StringArray ({ "Found 0", "Found 1", "Found 2" }));
}

TEST_F (ResultColumns, APackClickShowsItsListAndMoreAsksForItsContent)
{
    addPack ("All", -1, 3);
    addPack ("Core", 4, 2);
    addPack ("Night Drive", 5, 1);
    ASSERT_TRUE (waitFor ([&] { return packs().items.size() == 3; }));

    input.click (DesktopInput::centreOf (*packs().items[2]));
    ASSERT_TRUE (waitFor ([&] { return packs().selectedPack["name"].toString() == "Night Drive"; }));
    EXPECT_TRUE (packs().items[2]->selected);
    EXPECT_FALSE (packs().items[0]->selected);
    // The selected card grows to a square, so its height equals the column's width.
    EXPECT_EQ (packs().items[2]->getHeight(), packs().getWidth());
    EXPECT_EQ (shownNames(), juce::StringArray ({ "Night Drive 0" }));
    EXPECT_TRUE (rows().moreButton.isVisible()) << "the query does not list this pack yet";
    EXPECT_TRUE (fake.requestsTo ("presets/get_presets/").size() <= 1) << "a pack click asks for nothing";

    // Counted as a difference, since an earlier request may already be on record.
    const auto before = fake.requestsTo ("presets/get_presets/").size();
    input.click (DesktopInput::centreOf (rows().moreButton));
    ASSERT_TRUE (waitFor ([&] { return fake.requestsTo ("presets/get_presets/").size() == before + 1; }));
    // The id that addPack gave Night Drive.
    EXPECT_EQ (fake.requestsTo ("presets/get_presets/").back().field ("pack_id"), "5");
    EXPECT_EQ (libraryClient().searchQuery.packId, 5);

    // Selecting a row of another pack's list selects (and enlarges) that pack.
    input.click (DesktopInput::centreOf (*packs().items[0]));
    ASSERT_TRUE (waitFor ([&] { return rows().items.size() == 3; }));
    auto coreEntry = results.getChildWithName ("packs").getChild (1).getChildWithName ("presets").getChild (0);
    // Puts Core's list in the rows while All is still the selected pack. The click must then find
    // the pack from the entry, not from the pack column.
    rows().setItems (coreEntry.getParent());
    input.click (rowPoint (0, 20));
    ASSERT_TRUE (waitFor ([&] { return packs().selectedPack["name"].toString() == "Core"; }));
    EXPECT_EQ (rows().selectedItem, coreEntry);
    EXPECT_TRUE (rows().items[0]->selected);
}

TEST_F (ResultColumns, ARightEdgePressDownloadsAMissingFileAndBuysOneOnDiskWithoutHoldingTheMessageThread)
{
    signIn();
    addPack ("Store", 4, 2, true);
    ASSERT_TRUE (waitFor ([&] { return rows().items.size() == 2; }));
    const auto entry = rows().columnTree.getChild (0);
    const auto local = API_Adaptor::getLocalFileFor (juce::URL (entry["download_link"].toString()));
    // The file must lie in the downloads folder, which TearDown deletes.
    ASSERT_TRUE (local.isAChildOf (downloadsFolder));

    // One pixel left of the strip only selects.
    const auto width = rows().items[0]->getWidth();
    input.click (rowPoint (0, width - SearchCols::buyAreaWidth));
    // A download would start without blocking, so it gets some time to appear before its absence
    // counts.
    pumpMessages (100);
    EXPECT_EQ (rows().selectedItem, entry);
    EXPECT_FALSE (local.existsAsFile());

    // Five pixels from the edge is inside the strip. With no file on disk the press downloads; the
    // same press further down finds the file and buys.
    input.click (rowPoint (0, width - 5));
    ASSERT_TRUE (waitFor ([&] { return local.existsAsFile(); }));
    EXPECT_TRUE (fake.requestsTo ("presets/purchase/").empty()) << "a download buys nothing";

    // Scripted before the click, because the click sends the request.
    fake.script ("presets/purchase/", FakeService::Reply::json (R"({"balance": 23, "preset_id": 400})", 400));
    input.click (rowPoint (0, width - 5));
    // Already true when the click returns and false only later, so the click did not wait for the
    // reply.
    EXPECT_TRUE (columns->isPurchasing());
    ASSERT_TRUE (waitFor ([&] { return ! columns->isPurchasing(); }));
    ASSERT_EQ (fake.requestsTo ("presets/purchase/").size(), 1u);
    // Pack 4's first entry: 4 * 100 + 0.
    EXPECT_EQ (fake.requestsTo ("presets/purchase/")[0].field ("preset_id"), "400");
    EXPECT_DOUBLE_EQ ((double) shared->userData.getChildWithName ("Cratewick")["balance"], 23.0);
    EXPECT_TRUE (local.existsAsFile()) << "not a preview";
}

TEST_F (ResultColumns, ARightEdgePressOnAFileThatCannotBeFetchedSaysWhy)
{
    fake.script ("media/gone.wav", FakeService::Reply::page (404, "<html>gone</html>"));

    // MEDIA/ in a link is replaced by the fake service's own address below, which is not known at
    // compile time. The other two links are refused with a message and no request.
    struct Case { const char* link; const char* told; };
    const Case cases[] = {
        { "http://example.com/media/clip.wav",  "Cannot open this link" },
        { "javascript:alert(1)",                 "Cannot open this link" },
        { "MEDIA/..%2F..%2Fescape.wav",          "Download Failed: ../../escape.wav (unsafe file name)" },
        { "MEDIA/gone.wav",                      "Download Failed: gone.wav (status 404)" },
    };

    auto pack = treeOf ("pack", { { "name", "Store" }, { "id", 4 } });
    auto list = pack.getOrCreateChildWithName ("presets", nullptr);
    for (const auto& c : cases)
    {
        const auto link = juce::String (c.link).replace ("MEDIA/", fake.baseUrl() + "media/");
        // Ids run from 400 to 403, as the list grows by one with each pass.
        list.appendChild (treeOf ("object", { { "name", link }, { "id", 400 + list.getNumChildren() }, { "pack", "Store" },
                                              { "download_link", link } }), nullptr);
    }
    results.getOrCreateChildWithName ("packs", nullptr).appendChild (pack, nullptr);
    ASSERT_TRUE (waitFor ([&] { return rows().items.size() == (int) std::size (cases); }));

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].link);
        // Two cases in a row expect the same text. Without this reset the wait would end at once
        // on the message of the case before.
        showMessageWindow ("before");
        input.click (rowPoint (i, rows().items[i]->getWidth() - 5));
        ASSERT_TRUE (waitFor ([] { return getLastMessageWindowText() != "before"; }, 20000));
        EXPECT_EQ (getLastMessageWindowText(), cases[i].told);
    }

    EXPECT_TRUE (fake.requestsTo ("media/clip.wav").empty());
    EXPECT_TRUE (fake.requestsTo ("presets/purchase/").empty()) << "nothing is bought";
}

TEST_F (ResultColumns, ABoughtPreviewIsDeletedFromTheDownloadsFolderOnly)
{
    signIn();

    // The _p before the extension marks a preview. Only a preview whose purchase succeeds is
    // deleted: loop.mp3 is no preview, and the last reply reports an error.
    struct Case { const char* file; const char* reply; bool deleted; };
    const Case cases[] = {
        { "loop_p.mp3", R"({"balance": 24, "clip_id": 1})", true },
        { "loop.mp3", R"({"balance": 24, "clip_id": 1})", false },
        { "other_p.mp3", R"({"error_message": "Insufficient Funds"})", false },
    };

    for (int i = 0; i < 3; ++i)
    {
        const auto& c = cases[i];
        // Each case needs a pack name of its own, because a name already shown gets no second
        // card. Cards pile up over the loop, hence the wait for i + 1 of them.
        auto pack = addPack ("Clips " + juce::String (c.file), 3, 0);
        auto clip = treeOf ("object", { { "title", "Loop" }, { "id", 1 }, { "download_link", fake.baseUrl() + "media/" + c.file } });
        pack.getChildWithName ("presets").appendChild (clip, nullptr);

        const auto local = API_Adaptor::getLocalFileFor (juce::URL (clip["download_link"].toString()));
        local.getParentDirectory().createDirectory();
        // The file has to exist before the press, or the press would download it instead of
        // buying.
        local.replaceWithText ("preview");

        // The user's own file of the same name elsewhere is never touched.
        const auto users = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (c.file);
        users.replaceWithText ("mine");

        ASSERT_TRUE (waitFor ([&] { return packs().items.size() == i + 1; }));
        input.click (DesktopInput::centreOf (*packs().items.getLast()));
        // The row count is 1 for the pack before as well, so the wait also compares the entry
        // itself.
        ASSERT_TRUE (waitFor ([&] { return rows().items.size() == 1 && rows().items[0]->item == clip; }));

        fake.script ("clips/purchase", FakeService::Reply::json (c.reply));
        input.click (rowPoint (0, rows().items[0]->getWidth() - 5));
        ASSERT_TRUE (waitFor ([&] { return fake.requestsTo ("clips/purchase").size() > 0 && ! columns->isPurchasing(); }));
        pumpMessages (30);

        EXPECT_EQ (! local.existsAsFile(), c.deleted) << c.file;
        // In these cases the owned mark goes together with the deletion: loop.mp3 keeps its file
        // and gets no mark.
        EXPECT_EQ ((bool) clip["owned"], c.deleted) << c.file;
        EXPECT_TRUE (users.existsAsFile()) << c.file;
        users.deleteFile();
        local.deleteFile();
    }
}

TEST_F (ResultColumns, ADoubleClickLoadsAPresetByNameAndScrollingToTheEndPagesWhenIdle)
{
    addPack ("All", -1, 40);
    // Counts the tree's children, since items holds fewer components than the list has entries.
    ASSERT_TRUE (waitFor ([&] { return rows().columnTree.getNumChildren() == 40; }));
    EXPECT_LT (rows().items.size(), 40) << "only the rows in view have components";
    libraryClient().searchQuery.searchType = SearchQuery::presets;

    input.doubleClick (rowPoint (2, 40));
    ASSERT_TRUE (waitFor ([&] { return processor.presetRequests.contains ("All 2"); }));

    auto& query = libraryClient().searchQuery;
    // Page 1 of 3 leaves pages to ask for, so reaching the end has something to fetch.
    query.page = 1;
    query.numPages = 3;
    const auto before = fake.requestsTo ("presets/get_presets/").size();
    auto& bar = columns->getPresetViewport().getVerticalScrollBar();
    ASSERT_TRUE (bar.isVisible());

    // The limit minus the visible size is the last scroll position; this stops 40 px short of it.
    bar.setCurrentRangeStart (bar.getMaximumRangeLimit() - bar.getCurrentRangeSize() - 40);
    pumpMessages (50);
    EXPECT_EQ (fake.requestsTo ("presets/get_presets/").size(), before) << "40 px from the end";

    // The scroll bar keeps its range inside the limits, so asking for the limit itself lands on
    // the last position.
    bar.setCurrentRangeStart (bar.getMaximumRangeLimit());
    ASSERT_TRUE (waitFor ([&] { return fake.requestsTo ("presets/get_presets/").size() == before + 1; }));
    EXPECT_EQ (fake.requestsTo ("presets/get_presets/").back().field ("page"), "2");
    // The paging request stays with the All pack, whose id is -1.
    EXPECT_EQ (query.packId, -1);
}

TEST_F (ResultColumns, ADevelopersRightClickAlsoShowsTheEntrysProperties)
{
    // Has to match the email that signIn stores for the user to count as a developer.
    shared->config.developerAccounts = { "ana@example.com" };
    signIn();
    addPack ("All", -1, 2);
    ASSERT_TRUE (waitFor ([&] { return rows().items.size() == 2; }));

    auto& desktop = juce::Desktop::getInstance();
    // An open popup menu adds a component to the desktop, so a higher count means it has appeared.
    const auto windows = desktop.getNumComponents();
    input.click (rowPoint (1, 30), 3);
    ASSERT_TRUE (waitFor ([&] { return desktop.getNumComponents() > windows; }));
    EXPECT_EQ (rows().selectedItem, rows().columnTree.getChild (1));
    // Returns true only if a menu was open. The same call at the end proves that none was.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pumpMessages (50);

    // Anyone else's right click only selects.
    shared->config.developerAccounts.clear();
    input.click (rowPoint (0, 30), 3);
    // Leaves a menu time to open before its absence is checked.
    pumpMessages (100);
    EXPECT_EQ (rows().selectedItem, rows().columnTree.getChild (0));
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}

TEST_F (ResultColumns, ARowIsDraggedOnceThePointerHasMovedTenPixels)
{
    addPack ("All", -1, 1);
    ASSERT_TRUE (waitFor ([&] { return rows().items.size() == 1; }));
    auto& row = *rows().items[0];
    // The path becomes the description of the drag, checked below; no file is made for it.
    row.item.setProperty ("path", "/tmp/All 0.fx", nullptr);

    const auto start = rowPoint (0, 40);
    input.moveTo (start);
    input.press();
    input.moveTo (start + juce::Point<int> (9, 0));
    pumpMessages (30);
    EXPECT_FALSE (row.isDragAndDropActive());

    // Measured from the press, so this is one pixel beyond the last position, not ten.
    input.moveTo (start + juce::Point<int> (10, 0));
    ASSERT_TRUE (waitFor ([&] { return row.isDragAndDropActive(); }));
    EXPECT_EQ (row.getCurrentDragDescription().toString(), "/tmp/All 0.fx");
    input.release();
    // The drag has to end before TearDown destroys the row it started from.
    ASSERT_TRUE (waitFor ([&] { return ! row.isDragAndDropActive(); }));
}
