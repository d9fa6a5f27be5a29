/*
 * Checks the result table over a ValueTree of its own: columns from property keys, sorting, focus,
 * row colours, paging, dragging files out, and the fetching of JSON. The table and the test share
 * one tree, so rows added or changed by the test reach the table through tree notifications, and a
 * sort shows as a new order of the tree's children. Pointer tests open the table in a window and
 * pump messages after each action, because JUCE handles much of it later. The paging test also
 * depends on the library's client, which has to be idle before the table may ask for more.
 */
#include "screens/ValueTreeTableFixture.h"

#include "editor/PaintHelpers.h"

#include <cmath>
#include <future>
#include <thread>

// The result table over a results tree of its own, driven with the pointer.
namespace
{
    // The empty class gives these tests a suite name of their own while they use the shared
    // fixture.
    class ValueTreeTables : public TableTest {};

    int measured (const juce::String& key)
    {
        // The expected widths are computed from the default font and rounded up, so they follow
        // the fonts of the machine instead of being fixed numbers.
        return (int) std::ceil (juce::Font().getStringWidthFloat (key));
    }

    struct CountingListener : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        // Pending change messages are merged by JUCE, so this is the number of deliveries.
        int count = 0;
    };
}

TEST_F (ValueTreeTables, ColumnsTakeTheirTitlesAndWidthsFromTheirKeysOrFromTheFirstRow)
{
    // The tree has no rows, so these columns can only come from the keys given to setColumns.
    ValueTreeTable keyed { juce::ValueTree ("presets") };
    const juce::String longKey ("an_extraordinarily_long_property_name_for_a_column");
    keyed.setColumns ({ "name", "user_name", "NAME", "_x", longKey });

    auto& header = keyed.listBox.getHeader();
    // Passing false counts hidden columns as well.
    ASSERT_EQ (header.getNumColumns (false), 5);

    // For a text 40 pixels wide this gives max (85, 60) + 10 = 95. "name" then keeps its requested
    // 120, while "NAME" is raised from 70 to 95.
    const auto nameMinimum = std::max (85, (int) (measured ("name") * 1.5)) + 10;
    // For a text 65 pixels wide this gives max (73, 97) + 10 = 107, which is more than the
    // requested 65.
    const auto userMinimum = std::max (measured ("user_name") + 8, (int) (measured ("user_name") * 1.5)) + 10;

    struct Expected { int id; const char* title; int width; };
    const Expected expected[] = {
        { 1, "name", std::max (120, nameMinimum) },
        { 2, "user", std::max (65, userMinimum) }, // the requested 65 never goes below the minimum
        { 3, "NAME", std::max (70, nameMinimum) },  // a key's case changes its title only
        { 4, "", 0 },
    };

    for (const auto& e : expected)
    {
        EXPECT_EQ (header.getColumnName (e.id), e.title) << e.id;
        // A width of 0 in the list means that only the title is checked, as for "_x".
        if (e.width > 0)
        {
            EXPECT_EQ (header.getColumnWidth (e.id), e.width) << e.id;
        }
    }

    // A key wider than the usual maximum gets its whole width (and no broken limits).
    EXPECT_GT (header.getColumnWidth (5), 250);
    // The title is the part of the key before its first underscore: "user_name" gives "user", "_x"
    // gives an empty title, and this key gives "an".
    EXPECT_EQ (header.getColumnName (5), "an");

    // Built on rows: one column per property of the first row, titled with the whole key.
    auto listing = storeListing();
    // The first row has six properties. The other rows have no "owned" and so only five, which
    // shows that the first row decides.
    ValueTreeTable filled { listing };
    auto& filledHeader = filled.listBox.getHeader();
    ASSERT_EQ (filledHeader.getNumColumns (false), 6);
    EXPECT_EQ (filledHeader.getColumnName (2), "user_name");
    EXPECT_EQ (filledHeader.getColumnWidth (2), 150);

    // A first row added while the header is empty makes the columns, its last property leftmost.
    juce::ValueTree rows ("presets");
    // The table is built on the empty tree before any row exists. Both handles refer to the same
    // data, so the append below reaches it.
    ValueTreeTable growing { rows };
    rows.appendChild (treeOf ("object", { { "name", "Warm Pad" }, { "user_name", "brevilon" }, { "price", 2 } }), nullptr);

    auto& grownHeader = growing.listBox.getHeader();
    ASSERT_EQ (grownHeader.getNumColumns (false), 3);
    EXPECT_EQ (grownHeader.getColumnName (grownHeader.getColumnIdOfIndex (0, false)), "price");
    EXPECT_EQ (grownHeader.getColumnName (grownHeader.getColumnIdOfIndex (1, false)), "user");
    EXPECT_EQ (grownHeader.getColumnName (grownHeader.getColumnIdOfIndex (2, false)), "name");
    // Ids and positions run in opposite directions here: "name" has id 1 but stands last, "price"
    // has id 3 and stands first. Code that needs a column should go by its id.
    EXPECT_EQ (grownHeader.getColumnIdOfIndex (0, false), 3);
    EXPECT_EQ (growing.getNumRows(), 1);
}

TEST_F (ValueTreeTables, HeaderClicksSortTheTreeItselfAndTheArrowShowsTheRealDirection)
{
    // takeDisplay also creates the input object, so the pointer calls below are valid only after
    // it has succeeded.
    if (! takeDisplay())
        GTEST_SKIP() << "needs the test display";

    // A table that had rows from the start sorts them by its first column, descending.
    auto listing = storeListing();
    // Without this move the names would already be in descending order and the sort could not be
    // seen.
    listing.moveChild (0, 3, nullptr); // Warm Pad last
    RecordingTable early { listing };
    ASSERT_TRUE (waitFor ([&] { return listing.getChild (0)["name"] == "Warm Pad" && early.getSortColumnId() == 1
                                       && ! early.isSortedForwards() && listing.getChild (3)["name"] == "Deep Drone"; }))
        << listing.getChild (0)["name"].toString();

    juce::ValueTree rows ("presets");
    auto& shown = openTable (rows, { "name", "user_name" });
    for (const auto& row : storeListing())
        rows.appendChild (row.createCopy().setProperty ("user", row["user_name"], nullptr), nullptr);
    pumpMessages (50);

    auto& header = shown.listBox.getHeader();
    const auto clickHeader = [&] (int columnId)
    {
        // The position is looked up by visible index, not by id, so the id is translated first.
        const auto area = header.getColumnPosition (header.getIndexOfColumnId (columnId, true));
        input->click (DesktopInput::at (header, area.getCentre()));
        pumpMessages (100);
    };

    clickHeader (1);
    // The rows were added in descending order, so the first click shows in the direction flags
    // more than in the order. The second click then has to reverse the names.
    EXPECT_EQ (namesInOrder(), juce::StringArray ({ "Warm Pad", "Night Sweep", "Glass Bells", "Deep Drone" }));
    EXPECT_FALSE (shown.isSortedForwards());
    EXPECT_FALSE (header.isSortedForwards());

    clickHeader (1);
    EXPECT_EQ (namesInOrder(), juce::StringArray ({ "Deep Drone", "Glass Bells", "Night Sweep", "Warm Pad" }));
    EXPECT_TRUE (shown.isSortedForwards());
    EXPECT_TRUE (header.isSortedForwards());

    // Another column keeps the direction; "user" sorts by the property "user".
    clickHeader (2);
    EXPECT_EQ (shown.getSortColumnId(), 2);
    EXPECT_TRUE (shown.isSortedForwards());
    // Each user has two rows, so only the first and the last are compared; the order among equal
    // values is left open.
    EXPECT_EQ (rows.getChild (0)["user"].toString(), "ana");
    EXPECT_EQ (rows.getChild (3)["user"].toString(), "brevilon");

    clickHeader (2);
    EXPECT_FALSE (shown.isSortedForwards());
    EXPECT_FALSE (header.isSortedForwards());
    EXPECT_EQ (rows.getChild (0)["user"].toString(), "brevilon");
}

TEST_F (ValueTreeTables, AClickFocusesACopyOfTheRowAndADoubleClickAlsoActivatesIt)
{
    if (! takeDisplay())
        GTEST_SKIP() << "needs the test display";

    auto rows = storeListing();
    auto& shown = openTable (rows, { "name", "user_name", "price" });
    CountingListener activations;
    shown.addChangeListener (&activations);

    // ValueTree's == asks whether both handles refer to the same node, not whether their contents
    // match.
    EXPECT_EQ (shown.getFocusedItem(), shown.focusedItem); // the empty "focusedItem", not an invalid tree
    EXPECT_TRUE (shown.getFocusedItem().isValid());

    input->click (inCell (2, 1));
    pumpMessages (50);
    EXPECT_EQ (shown.listBox.getSelectedRow(), 2);
    EXPECT_EQ (shown.getFocusedItem()["name"].toString(), "Glass Bells");
    // A single click moves the selection and the focus but sends no change message.
    EXPECT_EQ (activations.count, 0);
    pumpMessages (500); // past the double-click time

    input->doubleClick (inCell (1, 2));
    ASSERT_TRUE (waitFor ([&] { return activations.count == 1; }));
    EXPECT_EQ (shown.getFocusedItem()["name"].toString(), "Night Sweep");

    // The focus is a copy: later changes to the row do not reach it.
    rows.getChild (1).setProperty ("name", "Renamed", nullptr);
    EXPECT_EQ (shown.getFocusedItem()["name"].toString(), "Night Sweep");

    // An equal row that is not one of the table's is kept, and selects nothing.
    shown.setFocusedItem (rows.getChild (3).createCopy(), false);
    EXPECT_EQ (shown.getFocusedItem()["name"].toString(), "Deep Drone");
    EXPECT_EQ (shown.listBox.getSelectedRow(), 1);

    // The table lives until TearDown, longer than this local listener.
    shown.removeChangeListener (&activations);
}

TEST_F (ValueTreeTables, EvenRowsAreShadedOddRowsPlainAndTheSelectedRowTakesTheAccent)
{
    auto rows = storeListing();
    RecordingTable shown { rows };
    shown.setColumns ({ "name", "user_name" });
    shown.setSize (400, 140);
    // Row 3 would be plain as an odd row, so its accent can only come from the selection; row 1
    // remains as the plain example.
    shown.listBox.selectRow (3);

    const auto image = renderComponent (shown);
    const auto base = findSkinColour (shown, 10001);
    // The expected colours are derived from the table's own skin, so the test holds when the skin
    // changes. The selected row is half base and half accent.
    const juce::Colour expected[] = { base.contrasting (0.1f), base, base.contrasting (0.1f),
                                      base.interpolatedWith (findSkinColour (shown, 10005), 0.5f) };

    for (int row = 0; row < 4; ++row)
    {
        const auto area = shown.listBox.getRowPosition (row, true);
        // The first column is at least 120 wide, so x = 110 still lies inside it.
        const auto probe = juce::Point<int> (110, area.getCentreY()); // right of the names, inside the first column
        EXPECT_TRUE (coloursNear (pixelAt (image, probe.x, probe.y), expected[row]))
            << "row " << row << ": " << hex (pixelAt (image, probe.x, probe.y)) << " instead of " << hex (expected[row]);
    }
}

TEST_F (ValueTreeTables, TurningTheWheelAtTheBottomAsksForTheNextPageWhileThereIsOneAndTheClientIsIdle)
{
    if (! takeDisplay())
        GTEST_SKIP() << "needs the test display";

    juce::ValueTree rows ("presets");
    for (int i = 0; i < 30; ++i)
        rows.appendChild (treeOf ("object", { { "name", "Lead " + juce::String (i) }, { "user_name", "ana" } }), nullptr);

    auto& shown = openTable (rows, { "name", "user_name" });
    auto& viewport = *shown.listBox.getViewport();
    // This is the largest scroll position: the height of the rows minus the visible height.
    const auto range = viewport.getViewedComponent()->getHeight() - viewport.getViewHeight();
    ASSERT_GT (range, 0);

    auto& client = libraryClient();
    const auto wheelAtBottom = [&] (int page, int pages)
    {
        // The query is set again for each turn of the wheel, because the table itself moves the
        // page on.
        client.searchQuery.searchType = SearchQuery::presets;
        client.searchQuery.page = page;
        client.searchQuery.numPages = pages;
        // The view is put at the very end first, as the table asks for more only from there.
        viewport.setViewPosition (0, range);
        input->click (DesktopInput::centreOf (shown.listBox), 5); // one step of the wheel, down
        pumpMessages (50);
    };

    const auto pagesAsked = [&]
    {
        juce::StringArray pages;
        for (const auto& request : fake.requestsTo ("presets/get_presets/"))
            pages.add (request.field ("page"));
        return pages;
    };

    ASSERT_TRUE (waitFor ([&] { return ! client.isThreadRunning(); })); // the library's own first requests
    // Page 1 of 3 becomes page 2, and the view moves up to 95 percent of the range, for example
    // from 400 to 380, so it no longer rests at the end.
    wheelAtBottom (1, 3);
    EXPECT_EQ (client.searchQuery.page, 2);
    EXPECT_EQ (viewport.getViewPositionY(), juce::roundToInt (range * 0.95));
    // The request alone is not enough to wait for: the client has to be idle again, or the next
    // turn would be ignored as in the busy case.
    ASSERT_TRUE (waitFor ([&] { return pagesAsked().contains ("2") && ! client.isThreadRunning(); }));

    // The last page: only the jump.
    wheelAtBottom (3, 3);
    EXPECT_EQ (client.searchQuery.page, 3);
    EXPECT_EQ (viewport.getViewPositionY(), juce::roundToInt (range * 0.95));

    // A busy client: nothing at all.
    fake.script ("presets/get_presets/", [] { auto r = FakeService::Reply::json ("{}"); r.held = true; return r; }());
    // The held reply keeps the client's thread running. The query still stands at page 3 from the
    // step before, which is where the "3" in the last check comes from.
    client.runSearch (client.searchQuery);
    ASSERT_TRUE (waitFor ([&] { return client.isThreadRunning(); }));
    wheelAtBottom (1, 3);
    EXPECT_EQ (client.searchQuery.page, 1);
    // The view stays at the full range: a busy client stops the jump as well as the request.
    EXPECT_EQ (viewport.getViewPositionY(), range);
    fake.release();
    ASSERT_TRUE (waitFor ([&] { return ! client.isThreadRunning(); }));
    // "2" came from the first turn of the wheel and "3" from the direct search, so the turns on
    // the last page and with the busy client asked for nothing.
    EXPECT_EQ (pagesAsked(), juce::StringArray ({ "2", "3" }));
}

TEST_F (ValueTreeTables, ARowsLocalFileIsDraggedOutButNoWebLinkRelativePathShortMoveOrHeaderDrag)
{
    if (! takeDisplay())
        GTEST_SKIP() << "needs the test display";

    const auto local = downloadsFolder.getChildFile ("Warm Pad.fx").getFullPathName(); // a space, as below the support folder
    auto rows = storeListing();
    // Each row has a different kind of address, and only this one is a full local path.
    rows.getChild (0).setProperty ("path", local, nullptr);
    rows.getChild (1).setProperty ("download_link", media ("night.fx"), nullptr);
    rows.getChild (2).setProperty ("path", "Presets/bells.fx", nullptr);
    rows.getChild (3).setProperty ("preview_link", media ("drone_p.mp3"), nullptr);

    auto& shown = openTable (rows, { "name", "user_name", "price" });

    struct Drag { juce::Point<int> from, to; const char* what; };
    const auto row0 = inCell (0, 1), header = DesktopInput::at (shown.listBox.getHeader(), { 30, 10 });
    // Each drag here must start nothing. The first has a valid file but moves only nine pixels;
    // the row drags after it move 60 pixels, from x = 20 to 80, but have no local file to offer.
    const Drag drags[] = {
        { row0, row0 + juce::Point<int> (9, 0), "nine pixels" },
        { header, header + juce::Point<int> (0, 40), "from the header" },
        { inCell (1, 1), inCell (1, 1, 80), "a web link" },
        { inCell (2, 1), inCell (2, 1, 80), "a relative path" },
        { inCell (3, 1), inCell (3, 1, 80), "a preview link" },
    };

    for (const auto& d : drags)
    {
        input->drag (d.from, d.to);
        pumpMessages (50);
        // The list is not cleared between drags, so it has to stay empty over the whole loop.
        EXPECT_TRUE (shown.draggedOut.isEmpty()) << d.what;
    }

    // The start is the same as in the nine-pixel drag, so the distance alone makes the difference.
    // One entry is expected, although the pointer keeps moving after the drag has begun, and the
    // path with its space stays in one piece.
    input->drag (row0, inCell (0, 1, 80));
    pumpMessages (50);
    EXPECT_EQ (shown.draggedOut, juce::StringArray (local));

    // A row's own area outside its cells offers web links to JUCE's drag of rows.
    juce::SparseSet<int> selected;
    // The range excludes its end, so { 1, 2 } selects row 1 alone and { 0, 1 } below selects row 0
    // alone.
    selected.addRange ({ 1, 2 });
    EXPECT_EQ (shown.getDragSourceDescription (selected).toString(), media ("night.fx"));
    selected.clear();
    selected.addRange ({ 0, 1 });
    // Row 0 has a local path but no web link, so nothing is offered here; its file leaves through
    // the drag from a cell instead.
    EXPECT_TRUE (shown.getDragSourceDescription (selected).isVoid());
    EXPECT_TRUE (shown.getDragSourceDescription ({}).isVoid());
}

TEST_F (ValueTreeTables, RowsAddedOnAnotherThreadReachTheTableThroughTheMessageThreadWithoutWaitingForIt)
{
    juce::ValueTree rows ("presets");
    RecordingTable shown { rows };
    shown.setSize (400, 140);

    // The worker changes the tree under a lock of its own while the message
    // thread waits for that lock: a table that waited for the message thread
    // there would never let either go.
    juce::CriticalSection libraryLock;
    juce::WaitableEvent locked;
    auto worker = std::async (std::launch::async, [&]
    {
        const juce::ScopedLock sl (libraryLock);
        // The signal is given with the lock already held, so the message thread cannot take the
        // lock before the worker has it.
        locked.signal();
        for (const auto* name : { "Warm Pad", "Night Sweep", "Glass Bells" })
            rows.appendChild (treeOf ("object", { { "name", name }, { "user_name", "ana" } }), nullptr);
        // This change follows right after the rows were added, before the table has handled them;
        // the cell must still show the new name in the end.
        rows.getChild (0).setProperty ("name", "Warm Pad II", nullptr);
    });

    ASSERT_TRUE (locked.wait (5000));
    {
        // Taking the lock blocks the message thread until the worker is done with the tree.
        const juce::ScopedLock sl (libraryLock);
    }
    // No messages have run up to this point, so a worker that finishes here did not need the
    // message thread.
    ASSERT_EQ (worker.wait_for (std::chrono::seconds (5)), std::future_status::ready);

    // Only now do messages run and bring the changes to the table. The cell of the last row is
    // part of the condition, because cells are created later than the columns and the row count.
    ASSERT_TRUE (waitFor ([&] { return shown.listBox.getHeader().getNumColumns (false) == 2 && shown.getNumRows() == 3
                                       && shown.listBox.getCellComponent (1, 2) != nullptr; }));
    auto* cell = dynamic_cast<CellComponent*> (shown.listBox.getCellComponent (1, 0));
    ASSERT_NE (cell, nullptr);
    EXPECT_EQ (cell->getCellText(), "Warm Pad II");
}

TEST_F (ValueTreeTables, FetchingJsonPostsTheFieldsAndGivesAnEmptyTreeForAnyFailure)
{
    const auto url = API_Adaptor::endpoint ("presets/list_packs/").withParameter ("product", "Fendril");
    const auto reply = ValueTreeTable::fetchJson (url);

    EXPECT_EQ (reply.tree.getType().toString(), "response");
    EXPECT_EQ (reply.tree.getChildWithName ("packs").getNumChildren(), 2);
    // Passing true includes the parameters in the text, so the address has to come back with its
    // "product" field.
    EXPECT_EQ (reply.url.toString (true), url.toString (true));
    EXPECT_GT (reply.timeMs, 0u);

    const auto seen = fake.requestsTo ("presets/list_packs/");
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].method, "POST");
    EXPECT_EQ (seen[0].field ("product"), "Fendril");
    EXPECT_TRUE (seen[0].query.empty()); // the fields travel in the body

    struct Case { const char* what; FakeService::Reply reply; };
    const Case failures[] = {
        { "an HTML page", FakeService::Reply::page (500, "<html>down</html>") },
        { "a reply cut short", FakeService::Reply::cutShort (R"({"packs": [{"id": 4, "name": "Core"}]})") },
        { "a hostile reply", FakeService::Reply::hostile ("deep") },
    };

    for (const auto& c : failures)
    {
        fake.script ("presets/list_packs/", c.reply);
        const auto failed = ValueTreeTable::fetchJson (url);
        // A failure still gives a valid tree of type "response" without children or properties, so
        // callers can look things up in it as after a success.
        EXPECT_EQ (failed.tree.getType().toString(), "response") << c.what;
        EXPECT_EQ (failed.tree.getNumChildren() + failed.tree.getNumProperties(), 0) << c.what;
    }

    // An address outside the service's policy is never asked.
    const auto before = fake.count();
    // The port and the path are those of the running service, so the scheme alone is the reason
    // for the refusal. The request count proves that nothing was sent.
    const auto refused = ValueTreeTable::fetchJson (juce::URL ("ftp://127.0.0.1:" + juce::String (fake.getPort()) + "/api/presets/list_packs/"));
    EXPECT_TRUE (refused.text.isEmpty());
    EXPECT_EQ (fake.count(), before);
}

TEST_F (ValueTreeTables, SnapshotsShowRowsWithTheSelectedAndTheHoveredRow)
{
    if (! takeDisplay())
        GTEST_SKIP() << "needs the test display";

    // One row of each file state: on disk, a link on disk, a link not yet downloaded, no file.
    writeFile (downloadsFolder.getChildFile ("bells.wav"), "RIFF");
    auto rows = storeListing();
    rows.getChild (0).setProperty ("path", downloadsFolder.getChildFile ("Warm Pad.fx").getFullPathName(), nullptr);
    rows.getChild (1).setProperty ("download_link", media ("sweep.wav"), nullptr);
    rows.getChild (2).setProperty ("download_link", media ("bells.wav"), nullptr);
    // The loop copies only the handle, so the properties reach the real rows. The lengths differ
    // from row to row: id 11 gives 64 + 33 = 97, id 14 gives 106.
    for (auto row : rows)
        row.setProperty ("length", 64 + 3 * row["id"].toString().getIntValue(), nullptr).setProperty ("bpm", 120, nullptr);

    auto& shown = openTable (rows, { "name", "user_name", "pack", "price", "bpm", "length" }, { 560, 150 });
    input->click (DesktopInput::at (shown.listBox.getHeader(), { 40, 10 })); // by name, descending: the order they have
    pumpMessages (100);
    input->click (inCell (1, 1));
    // The pointer ends on another row than the selected one, so the picture shows both states
    // apart.
    input->moveTo (inCell (3, 3, 40));
    pumpMessages (200);

    const auto image = renderComponent (shown);
    saveSnapshot (image, "value-tree-table");
    EXPECT_EQ (shown.listBox.getSelectedRow(), 1);

    // Hovering the buy button of the selected row.
    if (auto* cell = cellAt (1, 4))
        input->moveTo (DesktopInput::centreOf (cell->getBuyButton()));
    pumpMessages (200);
    saveSnapshot (renderComponent (shown), "value-tree-table-buy-hovered");
}
