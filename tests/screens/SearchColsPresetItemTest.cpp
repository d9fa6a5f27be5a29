/*
 * Checks that the preset column keeps components matched to a value tree of results, and that a
 * row finds its file, icon, tint and name from its own entry. The column tests go through
 * setItems, addItem, setSelectedItem and viewport scrolling, then compare each component's place,
 * item and mark with the tree. The tests of a row's look build the row without a column, so they
 * hand it a ResultFileChecks themselves and wait: the look stays unknown until an answer comes
 * back and refreshFileLook picks it up.
 */
#include "screens/SearchColsPresetItem.h"
#include "screens/ScreenFixture.h"
#include "editor/SkinIcons.h"

// The preset column and its rows.
namespace
{
    class PresetRows : public ScreenTest
    {
    protected:
        // Names and ids follow the index, so listOf (3, "Q") holds Q0, Q1 and Q2 with ids 0 to 2.
        // A juce::ValueTree refers to a shared node, so a caller that adds children to the result
        // also changes the list a column was given.
        static juce::ValueTree listOf (int n, const char* prefix = "P")
        {
            juce::ValueTree list ("presets");
            for (int i = 0; i < n; ++i)
                list.appendChild (treeOf ("object", { { "name", prefix + juce::String (i) }, { "id", i } }), nullptr);
            return list;
        }

        /** Gives the row file checks, as its column does, and waits for their answer. */
        static bool fileLookedFor (SearchCols::PresetColumn::PresetItem& row, ResultFileChecks& checks)
        {
            row.setFileChecks (&checks);
            // Found and missing both end the wait; only a look that stays unknown makes this
            // false, which is why callers assert on it.
            return waitFor ([&] { return row.getFileLook().state != ResultFileChecks::State::unknown; });
        }

        // Comparing these arrays compares nodes, not contents: two juce::ValueTree objects are
        // equal when they refer to the same node, so an equal copy of an entry would not pass.
        static juce::Array<juce::ValueTree> shownItems (SearchCols::PresetColumn& column)
        {
            juce::Array<juce::ValueTree> shown;
            for (auto* row : column.items)
                shown.add (row->item);
            return shown;
        }
    };
}

TEST_F (PresetRows, RowsFollowTheShownListByIndexAndAreReused)
{
    SearchCols::PresetColumn column;
    // The column stands at x = 4, yet the bounds expected of its children start at 0, because JUCE
    // gives them relative to the parent.
    column.setBounds (4, 0, 200, 600);

    column.setItems (juce::ValueTree ("presets"));
    EXPECT_TRUE (column.items.isEmpty());
    // With n rows the button stands at 24 n + 8 and the column is 24 n + 44 high. Here n is 0,
    // which leaves 8 and 44.
    EXPECT_EQ (column.moreButton.getBounds(), juce::Rectangle<int> (0, 8, 200, 20));
    EXPECT_TRUE (column.moreButton.isVisible());
    EXPECT_EQ (column.getHeight(), 44);

    const auto five = listOf (5);
    auto three = listOf (3, "Q");
    column.setItems (five);
    ASSERT_EQ (column.items.size(), 5);
    // Row 4 starts at 4 * 24 = 96. Rows are 20 high on a pitch of 24, so 4 px stay free below
    // each.
    EXPECT_EQ (column.items[4]->getBounds(), juce::Rectangle<int> (0, 96, 200, 20));
    EXPECT_EQ (column.getHeight(), 24 * 5 + 44);

    // The mark is set before the list changes, so that the check after the switch has one to look
    // for.
    column.setSelectedItem (five.getChild (1));
    // Pointers to the first three rows only, since rows 3 and 4 leave the column when the list
    // shrinks to three.
    const juce::Array<SearchCols::PresetColumn::PresetItem*> firstRows { column.items[0], column.items[1], column.items[2] };

    column.setItems (three);
    ASSERT_EQ (column.items.size(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (column.items[i], firstRows[i]) << "row " << i << " is reused";
        EXPECT_EQ (column.items[i]->item, three.getChild (i));
    }
    EXPECT_TRUE (column.items[1]->selected) << "a reused row keeps its mark";

    // Insertion at the child's index; the same child twice, or a stranger, adds nothing.
    auto added = treeOf ("object", { { "name", "New" }, { "id", 9 } });
    // The child must be in the tree before addItem is called, because its index there decides the
    // row. At index 1 it pushes Q1 and Q2 down to rows 2 and 3.
    three.addChild (added, 1, nullptr);
    column.addItem (added);
    column.addItem (added);
    column.addItem (treeOf ("object", { { "name", "Orphan" } }));
    // The temporary list lives until the end of this statement, so during the call P0 does have a
    // parent and index 0, but in a list the column does not show.
    column.addItem (listOf (1).getChild (0));
    EXPECT_EQ (shownItems (column), juce::Array<juce::ValueTree> ({ three.getChild (0), added, three.getChild (2), three.getChild (3) }));

    auto last = treeOf ("object", { { "name", "Last" } });
    three.appendChild (last, nullptr);
    column.addItem (last);
    EXPECT_EQ (column.items.getLast()->item, last);

    column.setSelectedItem (added);
    for (auto* row : column.items)
        EXPECT_EQ (row->selected, row->item == added);
    // An invalid tree stands for no selection and clears the mark.
    column.setSelectedItem ({});
    for (auto* row : column.items)
        EXPECT_FALSE (row->selected);
}

TEST_F (PresetRows, ALongListHasComponentsOnlyForTheRowsInViewAndScrollingMovesThem)
{
    juce::Viewport view;
    SearchCols::PresetColumn column;
    // The false leaves ownership with the test: the column is a local variable, which the viewport
    // must not delete.
    view.setViewedComponent (&column, false);
    view.setBounds (0, 0, 220, 480);
    // The height can start at 0 because setItems sets it from the length of the list.
    column.setBounds (0, 0, 200, 0);

    const auto list = listOf (10000);
    column.setItems (list);
    EXPECT_EQ (column.getHeight(), 24 * 10000 + 44);
    EXPECT_EQ (column.moreButton.getY(), 24 * 10000 + 8);

    const auto checkRowsInView = [&] (int firstInView)
    {
        // 480 / 24 + 1 = 21: twenty whole rows fit, and one more shows when the scroll position
        // cuts the rows at both ends.
        const auto inView = 480 / SearchCols::PresetColumn::rowPitch + 1;
        // An upper limit only. At the top of the list there are no rows above the view to keep, so
        // fewer components are fine.
        EXPECT_LE (column.items.size(), inView + 2 * SearchCols::PresetColumn::rowsBeyondView + 1);

        for (int row = firstInView; row < firstInView + inView; ++row)
        {
            auto* component = column.componentForRow (row);
            // A failed ASSERT leaves just this lambda, not the test, so later checks still run
            // after it.
            ASSERT_NE (component, nullptr) << row;
            EXPECT_EQ (component->item, list.getChild (row)) << row;
            EXPECT_EQ (component->getY(), 24 * row);
            // The index is the row's place in the list, not in items: row 5000 is one of a few
            // dozen components.
            EXPECT_EQ (column.indexOfRow (component), row);
        }
    };

    checkRowsInView (0);
    column.setSelectedItem (list.getChild (3));

    view.setViewPosition (0, 24 * 5000);
    checkRowsInView (5000);
    saveSnapshot (renderComponent (view), "preset_column_scrolled_to_row_5000");
    // Row 3 has no component here, so its mark can only live in the column's own record of the
    // selected item; scrolling back to the top must bring it back.
    EXPECT_EQ (column.componentForRow (3), nullptr);
    for (auto* row : column.items)
        EXPECT_FALSE (row->selected) << "the mark stays with its result";

    // A small scroll keeps the components of the rows that stay in view.
    auto* kept = column.componentForRow (5010);
    // Row 5010 is in view before and after this move of 48 px, so its component must not be handed
    // to another row.
    view.setViewPosition (0, 24 * 5002);
    checkRowsInView (5002);
    EXPECT_EQ (column.componentForRow (5010), kept);

    view.setViewPosition (0, 0);
    checkRowsInView (0);
    EXPECT_TRUE (column.componentForRow (3)->selected);
}

// Whether a row's file is on disk is looked for on another thread when the
// row comes to show its result: the rows in view learn it once the answers
// come, scrolling asks for the rows that come into view, being told to look
// again keeps what rows show until then, and a column that goes while looks
// run leaves nothing behind.
TEST_F (PresetRows, RowsInViewLearnWhetherTheirFilesAreOnDiskFromAnotherThreadAsTheListScrolls)
{
    const auto onDisk = writeFile (juce::File::createTempFile (".fx"), "<Preset/>");
    // createTempFile only picks an unused name. With nothing written to it, this path has no file.
    const auto missing = juce::File::createTempFile (".fx");
    juce::ValueTree list ("presets");
    // Every third row, from row 0 on, points at the file that exists: rows 0, 3 and 6 must be
    // found, rows 1, 2, 4 and 5 missing.
    for (int i = 0; i < 2000; ++i)
        list.appendChild (treeOf ("object", { { "name", "P" + juce::String (i) },
                                               { "path", (i % 3 == 0 ? onDisk : missing).getFullPathName() } }), nullptr);

    juce::Viewport view;
    SearchCols::PresetColumn column;
    view.setViewedComponent (&column, false);
    view.setBounds (0, 0, 220, 480);
    column.setBounds (0, 0, 200, 0);
    column.setItems (list);

    using State = ResultFileChecks::State;
    const auto rowsKnowTheirFiles = [&]
    {
        return waitFor ([&]
        {
            // The expected state comes from the row's index in the list, as a component's place in
            // items shifts with scrolling. Row 999 must be found, row 1000 missing.
            for (auto* row : column.items)
                if (row->getFileLook().state != (column.indexOfRow (row) % 3 == 0 ? State::found : State::missing))
                    return false;
            return true;
        });
    };

    EXPECT_TRUE (rowsKnowTheirFiles());
    view.setViewPosition (0, 24 * 1000);
    EXPECT_TRUE (rowsKnowTheirFiles()) << "after a scroll";

    column.forgetLocalFiles();
    for (auto* row : column.items)
        EXPECT_NE (row->getFileLook().state, State::unknown) << "keeps what it showed";
    EXPECT_TRUE (rowsKnowTheirFiles()) << "after looking again";

    {
        SearchCols::PresetColumn going;
        going.setBounds (0, 0, 200, 2000);
        going.setItems (list);
    }
    // Gives answers still on their way time to arrive now that their column is destroyed.
    pumpMessages (50);
    onDisk.deleteFile();
}

TEST_F (PresetRows, TheStateIconAndTintFollowTheLinkTheFileOnDiskAndOwnership)
{
    signIn();
    const auto link = media ("lead_p.mp3");
    // The place where a download of this link is kept. Writing a file there is how a case pretends
    // the download has happened.
    const auto localCopy = API_Adaptor::getLocalFileFor (juce::URL (link));
    const auto userFile = writeFile (juce::File::createTempFile (".fx"), "<Preset/>");

    struct Case
    {
        const char* what;
        juce::ValueTree entry;
        // onDisk is what the row must find, downloaded is whether the test writes localCopy first.
        // They differ for the owned preset, which is found through its own path instead.
        bool onDisk, downloaded;
        int icon, iconInBuyArea;
    };

    auto clipAsset = treeOf ("asset", { { "download_link", link } });
    auto ownedClip = treeOf ("object", { { "title", "Loop" }, { "id", 3 } });
    // The clip has its link on an asset child and not on itself, so the row has to look there too.
    ownedClip.appendChild (clipAsset, nullptr);

    // A padlock turns into a dollar over the buy area, while the cloud and the check stay. The
    // example.com link ends in the same file name as the local copy but gets the icons of a row
    // that has no link.
    const Case cases[] = {
        { "a link, no file", treeOf ("object", { { "name", "A" }, { "download_link", link } }), false, false, SkinIcons::cloud, SkinIcons::cloud },
        { "no link, no file", treeOf ("object", { { "name", "B" }, { "price", 3 } }), false, false, SkinIcons::padlock, SkinIcons::dollar },
        { "owned preset on disk", treeOf ("object", { { "name", "C" }, { "owned", true }, { "path", userFile.getFullPathName() } }), true, false, -1, -1 },
        { "for sale, on disk", treeOf ("object", { { "name", "D" }, { "price", 3 }, { "download_link", link } }), true, true, SkinIcons::padlock, SkinIcons::dollar },
        { "owned clip on disk", ownedClip, true, true, SkinIcons::check, SkinIcons::check },
        { "a link we never fetch", treeOf ("object", { { "name", "F" }, { "price", 3 }, { "download_link", "http://example.com/" + localCopy.getFileName() } }),
          false, false, SkinIcons::padlock, SkinIcons::dollar },
    };

    for (const auto& c : cases)
    {
        // The copy is deleted at the end of each pass, so a case never sees the file of the one
        // before.
        if (c.downloaded)
            writeFile (localCopy, "bytes");

        SearchCols::PresetColumn::PresetItem row (c.entry);
        row.setSize (200, 20);
        bool hasLink = false;
        const auto file = row.findLocalFile (hasLink);
        // Declared after the row its callback refers to, so the checks are destroyed before the
        // row.
        ResultFileChecks checks ([&row] { row.refreshFileLook(); });
        ASSERT_TRUE (fileLookedFor (row, checks)) << c.what;
        // The look that came from the file checks must agree with the direct call to findLocalFile
        // above.
        EXPECT_EQ (row.getFileLook().hasLink, hasLink) << c.what;

        EXPECT_EQ (file != juce::File(), c.onDisk) << c.what;
        EXPECT_EQ (row.stateIcon (c.onDisk, hasLink, false), c.icon) << c.what;
        EXPECT_EQ (row.stateIcon (c.onDisk, hasLink, true), c.iconInBuyArea) << c.what;

        const auto tint = pixelAt (renderComponent (row), 100, 10);
        // A row without a file is tinted at a quarter opacity, black when it has a link and red
        // when it has none. The tolerance of 2 allows for rounding while blending.
        if (! c.onDisk)
        {
            EXPECT_TRUE (coloursNear (tint, juce::Colour (hasLink ? 0x40000000u : 0x40ff0000u), 2)) << c.what << " " << hex (tint);
        }

        localCopy.deleteFile();
    }

    // A selected row keeps its tint: black and red do not get lighter.
    SearchCols::PresetColumn::PresetItem missing (treeOf ("object", { { "name", "E" } }));
    missing.setSize (200, 20);
    missing.selected = true;
    ResultFileChecks checks ([&missing] { missing.refreshFileLook(); });
    ASSERT_TRUE (fileLookedFor (missing, checks));
    EXPECT_TRUE (coloursNear (pixelAt (renderComponent (missing), 100, 10), juce::Colour (0x40ff0000u), 2));
    userFile.deleteFile();
}

TEST_F (PresetRows, NamesOfTheProductFolderComeOnlyFromPlainNames)
{
    const auto product = presetsFolder.getChildFile ("Test");
    // The path is built from product_name, pack and name plus .fx, so the plain names give
    // Test/Core/Deep Bass.fx below the presets folder.
    const auto inPack = writeFile (product.getChildFile ("Core").getChildFile ("Deep Bass.fx"), "<Preset/>");
    writeFile (presetsFolder.getChildFile ("Deep Bass.fx"), "<Preset/>");

    struct Case { const char* product; const char* pack; const char* name; bool found; };
    for (const auto& c : { Case { "Test", "Core", "Deep Bass", true }, Case { "Test", "..", "Deep Bass", false },
                           Case { "..", "Test", "Deep Bass", false }, Case { "Test", "Core/../..", "Deep Bass", false } })
    {
        SearchCols::PresetColumn::PresetItem row (treeOf ("object", { { "name", c.name }, { "pack", c.pack }, { "product_name", c.product } }));
        // Starts as true so that the check below proves findLocalFile clears it, even when no file
        // is found.
        bool hasLink = true;
        EXPECT_EQ (row.findLocalFile (hasLink) == inPack, c.found) << c.product << "/" << c.pack;
        EXPECT_FALSE (hasLink);
    }

    presetsFolder.deleteRecursively();
}

TEST_F (PresetRows, APreviewMarkShowsForClipsWithAPreviewAndTheDisplayNamePrefersTitle)
{
    auto asset = treeOf ("asset", { { "preview_link", media ("x_p.mp3") } });
    auto withAsset = treeOf ("object", { { "name", "Preset" } });
    withAsset.appendChild (asset, nullptr);

    struct Case { juce::ValueTree entry; bool mark; const char* name; };
    // Kick and Pad have the same link, but only Kick, which has a title, gets the mark. Preset
    // gets it through its asset child, and the second entry through a path to a .wav. That entry
    // also shows that an empty title still wins over the name.
    const Case cases[] = {
        { treeOf ("object", { { "title", "Kick" }, { "preview_link", "x" } }), true, "Kick" },
        { treeOf ("object", { { "title", "" }, { "name", "Snare" }, { "path", "/tmp/x.wav" } }), true, "" },
        { treeOf ("object", { { "name", "Pad" }, { "preview_link", "x" } }), false, "Pad" },
        { withAsset, true, "Preset" },
    };

    for (const auto& c : cases)
    {
        SearchCols::PresetColumn::PresetItem row (c.entry);
        EXPECT_EQ (row.showsPreviewMark(), c.mark) << c.entry.toXmlString();
        EXPECT_EQ (row.getDisplayName(), c.name);
    }
}

// A hover's fade repaints a row a hundred times, and scrolling gives rows
// other results: painting never looks at the disk. The row shows what the
// file checks last answered, until they are told to look again (a download
// may have finished, the result changed) or the row shows another result.
TEST_F (PresetRows, RowsPaintWhatTheFileChecksLastFoundUntilToldOrGivenAnotherResult)
{
    const auto file = juce::File::createTempFile (".fx"), other = juce::File::createTempFile (".fx");
    const auto tinted = [] (SearchCols::PresetColumn::PresetItem& row)
    {
        // The entries used here have no link, so a missing file shows as red.
        return coloursNear (pixelAt (renderComponent (row), 100, 10), juce::Colour (0x40ff0000u), 2);
    };
    const auto looked = [] (SearchCols::PresetColumn::PresetItem& row, ResultFileChecks::State state)
    {
        return waitFor ([&] { return row.getFileLook().state == state; });
    };

    SearchCols::PresetColumn::PresetItem row (treeOf ("object", { { "name", "G" }, { "path", file.getFullPathName() } }));
    row.setSize (200, 20);
    EXPECT_FALSE (tinted (row)) << "nothing known: no tint";

    ResultFileChecks checks ([&row] { row.refreshFileLook(); });
    row.setFileChecks (&checks);
    ASSERT_TRUE (looked (row, ResultFileChecks::State::missing));
    EXPECT_TRUE (tinted (row)) << "no file yet";

    writeFile (file, "<Preset/>");
    // Leaves time for a look nobody asked for; the file now exists, yet the row must still show it
    // as missing.
    pumpMessages (50);
    EXPECT_TRUE (tinted (row)) << "repaints show the last answer";

    // The answers are forgotten before the row asks, otherwise refreshFileLook would read the old
    // one again.
    checks.forgetAll();
    row.refreshFileLook();
    EXPECT_TRUE (tinted (row)) << "asked again: the last answer shows until the new one";
    ASSERT_TRUE (looked (row, ResultFileChecks::State::found));
    EXPECT_FALSE (tinted (row)) << "told: the file is seen";

    row.item = treeOf ("object", { { "name", "H" }, { "path", other.getFullPathName() } });
    other.deleteFile();
    // Assigning item alone tells the row nothing; this call makes it drop the old answer and ask
    // about the new path.
    row.refreshFileLook();
    EXPECT_FALSE (tinted (row)) << "another result shows no answer about the last one";
    ASSERT_TRUE (looked (row, ResultFileChecks::State::missing));
    EXPECT_TRUE (tinted (row));
    file.deleteFile();
}
