/*
 * Opens the preset browser on the fixture's processor and works it with real pointer and key
 * input, while a scripted service stands in for the store. Each test calls open(), which waits for
 * the window to arrive on screen, and then searchSettled(), because rows exist only once a search
 * has delivered its results. From there the tests go through the search layout to its pack and
 * preset columns, click or scroll, and wait for the effect in the processor, in the recorded
 * requests or in the user data shared with the program. Anything the service is to answer
 * differently, and any service settings, must be in place before open(), since opening starts the
 * first search. Windows close over several ticks, so TearDown waits for them before the base
 * fixture goes.
 */
#include "core/Shared.h"
#include "editor/ClosingWindows.h"
#include "editor/Screen.h"
#include "editor/SettingsWindow.h"
#include "editor/StyleSheet.h"
#include "screens/PresetBrowserLayout.h"
#include "screens/SearchColsPackItem.h"
#include "screens/SearchColsPresetItem.h"
#include "screens/SearchScreenFixture.h"

// The preset browser window, opened as the top bar opens it and used with real input.
namespace
{
    class PresetBrowsers : public SearchScreenTest
    {
    protected:
        // The order matters: close() only starts the closing, the wait lets the closing windows
        // finish, and screens still open after that are deleted directly. The base fixture comes
        // last because the browser was opened on the processor it provides.
        void TearDown() override
        {
            for (auto* w : SettingsWindow::getOpenWindows())
                w->close();
            waitFor ([] { return ClosingWindows::getNumClosing() == 0; });
            for (auto* s : Screen::getOpenScreens())
                delete s;
            pumpMessages (20);
            SearchScreenTest::TearDown();
        }

        // Also sets the window member, taking the window opened last, so a test that opens a
        // second browser then works with the newer one.
        PresetBrowserLayout* open()
        {
            // Opened as a user sees it: the window has reached the display.
            auto* browser = PresetBrowserLayout::open (processor);
            window = SettingsWindow::getOpenWindows().getLast();
            // The screen can be deleted while the wait runs messages, hence the safe pointer. A
            // null screen ends the wait too, instead of letting it run to its timeout.
            juce::Component::SafePointer<Screen> screen (Screen::getOpenScreens().getLast());
            waitFor ([&] { return screen == nullptr || screen->hasArrived(); });
            return browser;
        }

        // Two conditions are needed: the local search can be over before the store's presets have
        // joined the results, and a name can be listed while the local search still runs. Pass a
        // name expected among the last to arrive; the offline test passes a local preset instead.
        bool searchSettled (PresetBrowserLayout& browser, const juce::String& newest)
        {
            return waitFor ([&] { return ! browser.getSearchLayout().isLocalSearchPending()
                                         && namesIn (browser.getSearchLayout().getResults(), "All").contains (newest); });
        }

        /** The screen position of a row of the right column. */
        static juce::Point<int> presetRow (PresetBrowserLayout& browser, int row)
        {
            // The point is 40 pixels in from the left and halfway down the row, well away from the
            // right edge, where a click downloads or buys. The row must already exist, so call
            // this after searchSettled().
            auto& column = browser.getSearchLayout().getColumns().getPresetColumn();
            return DesktopInput::at (*column.items[row], { 40, SearchCols::PresetColumn::rowHeight / 2 });
        }

        // Set by open() and left as it is when the window closes, so use it only while that window
        // is open.
        SettingsWindow* window = nullptr;
    };
}

TEST_F (PresetBrowsers, OpensAt450By700UnderTheProcessorsNameWithOnlyTheSearchScreenShowing)
{
    auto* browser = open();

    EXPECT_EQ (window->getWindowTitle(), "Test Presets");
    EXPECT_EQ (window->getContent(), browser);
    EXPECT_EQ (browser->getBounds().getWidth(), 450);
    EXPECT_EQ (browser->getBounds().getHeight(), 700);

    // Collecting the visible children, rather than asking the search layout alone, makes the test
    // fail if another child of the browser shows as well.
    juce::Array<juce::Component*> shown;
    for (auto* child : browser->getChildren())
        if (child->isVisible())
            shown.add (child);
    EXPECT_EQ (shown, juce::Array<juce::Component*> ({ &browser->getSearchLayout() }));
    // The layout leaves 4 pixels at the left, right and bottom and 30 at the top: 4 + 442 + 4 =
    // 450 and 30 + 666 + 4 = 700.
    EXPECT_EQ (browser->getSearchLayout().getBounds(), juce::Rectangle<int> (4, 30, 442, 666));
    EXPECT_FALSE (browser->getLoadButton().isEnabled());

    ASSERT_TRUE (searchSettled (*browser, "Night Sweep"));
    // Time for a focus change to reach the browser, so that a result list which focused a row by
    // itself would enable the button and fail the next check.
    pumpMessages (150);
    EXPECT_FALSE (browser->getLoadButton().isEnabled()); // nothing focused yet
    saveSnapshot (renderComponent (*window), "preset_browser_everything");

    input.click (DesktopInput::at (browser->getSearchLayout().getSearchBox(), { 30, 10 }));
    // The newline presses Return after the word. The wait that follows is on the search text,
    // because the old results already satisfy searchSettled().
    input.type ("bass\n");
    ASSERT_TRUE (waitFor ([&] { return lastSearchText() == "bass"; }));
    ASSERT_TRUE (searchSettled (*browser, "Night Sweep"));
    pumpMessages (50);
    saveSnapshot (renderComponent (*window), "preset_browser_bass");

    // Picking a pack on the left lists its presets on the right.
    auto& columns = browser->getSearchLayout().getColumns();
    // The pack at index 1 is "Core", as the wait below confirms.
    input.click (DesktopInput::centreOf (*columns.getPackColumn().items[1]));
    ASSERT_TRUE (waitFor ([&] { return columns.getPackColumn().selectedPack["name"].toString() == "Core"; }));
    // The outcome of this wait is not asserted: if it times out, the next line fails and reports
    // the actual number of rows.
    waitFor ([&] { return columns.getPresetColumn().items.size() == 2; });
    EXPECT_EQ (columns.getPresetColumn().items.size(), 2);
    saveSnapshot (renderComponent (*window), "preset_browser_bass_core");
}

TEST_F (PresetBrowsers, ADoubleClickOnAResultLoadsItAndTheLoadButtonLoadsTheFocusedResultAndCloses)
{
    auto* browser = open();
    ASSERT_TRUE (searchSettled (*browser, "Night Sweep"));
    pumpMessages (50);

    // The first row is "Deep Bass", the name the processor must be asked for.
    input.doubleClick (presetRow (*browser, 0));
    ASSERT_TRUE (waitFor ([&] { return processor.presetRequests.contains ("Deep Bass"); }));

    // The table's focus reaches the browser on its next tick; a result without a name loads nothing.
    juce::Component::SafePointer<PresetBrowserLayout> alive (browser);
    auto& table = browser->getSearchLayout().getResultTable();
    table.setFocusedItem (juce::ValueTree ("object"), false);
    ASSERT_TRUE (waitFor ([&] { return browser->getLoadButton().isEnabled(); }));
    browser->buttonClicked (&browser->getLoadButton());
    EXPECT_TRUE (browser->isVisible());

    // The two names differ on purpose: the load has to go by preset_name, "Warm Pad", and not by
    // name, "other".
    juce::ValueTree row ("object");
    row.setProperty ("id", 11, nullptr).setProperty ("preset_name", "Warm Pad", nullptr).setProperty ("name", "other", nullptr);
    table.setFocusedItem (row, false);
    // The button is already enabled from the nameless item, so its state cannot show that the new
    // focus has arrived. The browser's own preset tree can.
    ASSERT_TRUE (waitFor ([&] { return browser->getPresetTree()["preset_name"].toString() == "Warm Pad"; }));
    browser->buttonClicked (&browser->getLoadButton());

    EXPECT_TRUE (processor.presetRequests.contains ("Warm Pad"));
    ASSERT_TRUE (waitFor ([&] { return alive == nullptr; })); // the window closed with its content
}

// The close button hides the window at once; the browser goes a few ticks
// later, once its search has ended, and the browse opens a new one as before.
TEST_F (PresetBrowsers, ClosingHidesTheWindowAtOnceAndTheBrowserGoesOnceItsSearchHasEnded)
{
    // Both are watched through safe pointers because the test waits for their deletion and then
    // looks at them again.
    juce::Component::SafePointer<PresetBrowserLayout> browser (open());
    juce::Component::SafePointer<Screen> screen (Screen::getOpenScreens().getLast());
    ASSERT_TRUE (searchSettled (*browser, "Night Sweep"));
    ASSERT_TRUE (screen != nullptr && screen->isShowing());

    input.click (DesktopInput::centreOf (window->getCloseButton()));
    ASSERT_TRUE (waitFor ([&] { return SettingsWindow::getOpenWindows().isEmpty(); }));
    // At this moment the screen may be merely hidden or already deleted; both count as closed for
    // the user.
    EXPECT_TRUE (screen == nullptr || ! screen->isVisible());
    ASSERT_TRUE (waitFor ([&] { return browser == nullptr && screen == nullptr; }));

    auto* again = open();
    ASSERT_TRUE (searchSettled (*again, "Night Sweep"));
    EXPECT_TRUE (again->isShowing());
    // Exactly one, so the closed window has left the list of open windows and the second browse
    // did not bring up two.
    EXPECT_EQ (SettingsWindow::getOpenWindows().size(), 1);
}

TEST_F (PresetBrowsers, ScrollingToTheEndOfTheResultsAsksTheStoreForTheNextPage)
{
    // Forty more presets, with ids 500 to 539, make the list taller than its viewport, so there is
    // an end to scroll to. They are added before the browser opens so that its first search finds
    // them.
    for (int i = 0; i < 40; ++i)
        addPreset ("Lead " + juce::String (i), "Core", 500 + i);

    auto* browser = open();
    ASSERT_TRUE (searchSettled (*browser, "Night Sweep"));
    pumpMessages (50);
    ASSERT_TRUE (fake.requestsTo ("presets/get_presets/").back().field ("page") == "1");

    const auto overList = DesktopInput::centreOf (browser->getSearchLayout().getColumns().getPresetViewport());
    // Up to 40 wheel steps, stopping as soon as a second request has been recorded. The request
    // may arrive after the last step, so the wait below still has to follow.
    for (int i = 0; i < 40 && fake.requestsTo ("presets/get_presets/").size() < 2; ++i)
        input.click (overList, 5); // the wheel, downwards

    ASSERT_TRUE (waitFor ([&] { return fake.requestsTo ("presets/get_presets/").size() >= 2; }));
    EXPECT_EQ (fake.requestsTo ("presets/get_presets/").back().field ("page"), "2");
    // The client's own query must have moved on as well, or a later request would start from the
    // wrong page.
    ASSERT_TRUE (waitFor ([&] { return libraryClient().searchQuery.page == 2; }));
}

TEST_F (PresetBrowsers, OfflineItShowsTheLocalResultsUnderTheOfflineNotice)
{
    ScopedDefaultSkin skin;
    // A default configuration in place of the fixture's takes the browser offline. It has to be
    // set before open(), whose first search uses it.
    API_Adaptor::setServiceConfig (AppConfig());
    auto* browser = open();

    ASSERT_TRUE (searchSettled (*browser, "Bass Stab"));
    pumpMessages (50);
    EXPECT_FALSE (shared->online);
    saveSnapshot (renderComponent (*window), "preset_browser_offline");
    saveSnapshot (renderComponent (*window, 2.0f), "preset_browser_offline-2x");

    skin->setColourScheme (SkinPalette::defaultSeed().withBrightness (0.9f), 1.0f, 0.0f);
    skin->applyColourIds();
    // The window is already open when the palette changes, so it has to be told to take up the new
    // colours before the light snapshots.
    window->sendLookAndFeelChange();
    saveSnapshot (renderComponent (*window), "preset_browser_offline-light");
    saveSnapshot (renderComponent (*window, 2.0f), "preset_browser_offline-light-2x");

    // Leaving this to TearDown would be too late: the skin is a local object and is destroyed when
    // the test body ends, before TearDown runs.
    window->close(); // before its skin goes
    pumpMessages (20);
}

namespace
{
    /** The store's preset page with links that a download of each preset follows. */
    std::string storePresetsWithLinks (const FakeService& fake)
    {
        // The name goes into the address as it is given, so callers pass it already escaped: "Warm
        // Pad" as "Warm%20Pad".
        const auto link = [&fake] (const char* escapedName)
        {
            return fake.baseUrl().toStdString() + "presets/download_preset/?product_name=Test&preset_name=" + escapedName;
        };

        // Preset 11 is free and owned, preset 12 costs 2 and is not owned, so the second can go
        // through both download and purchase. Each link is closed by the quote that opens the next
        // piece of text.
        return R"({"presets": [{"id": 11, "name": "Warm Pad", "pack": "Core", "pack_id": 4, "price": 0, "owned": true, "download_link": ")"
               + link ("Warm%20Pad") + R"("}, {"id": 12, "name": "Night Sweep", "pack": "Night Drive", "pack_id": 5, "price": 2,)"
               + R"( "owned": false, "download_link": ")" + link ("Night%20Sweep") + R"("}], "pagination": {"page": 1, "pages": 3}})";
    }

    /** The text of a preset file of the test product whose Mix is the value. */
    std::string presetFileText (const juce::String& name, float mix)
    {
        // A processor of its own writes a real file, so the reply has the format that loading
        // expects. The name is set before saving because the file is then looked up by it, and the
        // file is deleted so that the library does not gain a preset.
        TestProcessor writer (false);
        writer.meta.setProperty ("name", name, nullptr);
        writer.getParam (1)->setRealValue (mix);
        writer.savePresetFile();
        const auto file = writer.getPresetFile (name);
        const auto text = file.loadFileAsString().toStdString();
        file.deleteFile();
        return text;
    }
}

TEST_F (PresetBrowsers, AStorePresetIsDownloadedFromItsRowThenBoughtAndADoubleClickLoadsIt)
{
    fake.script ("presets/get_presets/", FakeService::Reply::json (storePresetsWithLinks (fake)));
    fake.script ("presets/download_preset/", FakeService::Reply::file (presetFileText ("Night Sweep", 20.0f)));
    shared->userData.setProperty ("email", "ana@example.com", nullptr).setProperty ("id", 7, nullptr);
    API_Adaptor::setUserTree (shared->userData);
    // A value far from the 20 in the downloaded file, so that loading it makes a difference that
    // can be measured.
    processor.getParam (1)->setRealValue (80.0f);

    auto* browser = open();
    ASSERT_TRUE (searchSettled (*browser, "Night Sweep"));
    auto& columns = browser->getSearchLayout().getColumns();
    ASSERT_TRUE (waitFor ([&] { return columns.getPresetColumn().items.size() == 6; }));

    const auto local = presetsFolder.getChildFile ("Test").getChildFile ("Night Sweep.fx");
    // Removed first, so that the file's appearance after the click proves the download.
    local.deleteFile();
    auto& row = *columns.getPresetColumn().items[5];
    ASSERT_EQ (row.getDisplayName(), "Night Sweep");
    // Real clicks need the row on screen, and the sixth row may lie below the visible part of the
    // list.
    columns.getPresetViewport().setViewPosition (0, row.getY());
    pumpMessages (30);

    // Five pixels from the right edge is the row's action area. While the file is missing, a click
    // there downloads it and must not buy anything.
    input.click (DesktopInput::at (row, { row.getWidth() - 5, 10 }));
    ASSERT_TRUE (waitFor ([&] { return local.existsAsFile(); }));
    EXPECT_TRUE (fake.requestsTo ("presets/purchase/").empty());

    // The same spot again: with the file now present, the click buys the preset.
    input.click (DesktopInput::at (row, { row.getWidth() - 5, 10 }));
    // The request is recorded before its reply has been handled, so the wait also requires the
    // purchase to be over before the balance is read.
    ASSERT_TRUE (waitFor ([&] { return fake.requestsTo ("presets/purchase/").size() == 1 && ! columns.isPurchasing(); }));
    EXPECT_EQ (fake.requestsTo ("presets/purchase/")[0].field ("preset_id"), "12");
    EXPECT_DOUBLE_EQ ((double) shared->userData.getChildWithName ("Cratewick")["balance"], 23.0);
    ASSERT_TRUE (waitFor ([&] { return (bool) row.item["owned"]; })) << "the purchase reply marks the result owned";

    // The file on disk now: the double click loads it, and the sound changes.
    local.deleteFile();
    input.doubleClick (DesktopInput::at (row, { 40, 10 }));
    ASSERT_TRUE (waitFor ([&] { return processor.presetRequests.contains ("Night Sweep"); }));
    // Mix stood at 80 before the browser opened, so 20 shows that the preset's state reached the
    // processor and not merely that a load was requested.
    ASSERT_TRUE (waitFor ([&] { return std::abs (processor.getParam (1)->getRealValue() - 20.0f) < 0.01f; }, 15000));
    presetsFolder.deleteRecursively();
}

TEST_F (PresetBrowsers, PacksShowTheirArtworkAndRowsLightUpUnderThePointer)
{
    juce::Image art (juce::Image::RGB, 240, 240, true);
    {
        // The drawing context lives in its own block so that it is finished before the image is
        // encoded.
        juce::Graphics g (art);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a6f97), 0, 0, juce::Colour (0xffe07a5f), 240, 240, false));
        g.fillAll();
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        for (int i = 0; i < 6; ++i)
            g.drawEllipse (40.0f + 12.0f * (float) i, 40.0f + 8.0f * (float) i, 160.0f - 20.0f * (float) i, 160.0f - 20.0f * (float) i, 3.0f);
    }
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (art, png);
    fake.script ("media/core.png", FakeService::Reply::file (std::string (static_cast<const char*> (png.getData()), png.getDataSize())));
    fake.script ("presets/get_presets/", FakeService::Reply::json (storePresetsWithLinks (fake)));

    auto* browser = open();
    ASSERT_TRUE (searchSettled (*browser, "Night Sweep"));
    auto& columns = browser->getSearchLayout().getColumns();
    auto& packs = columns.getPackColumn();
    // The rows can exist before the store's details of the packs have arrived; the count of 12
    // shows that they have.
    ASSERT_TRUE (waitFor ([&] { return packs.items.size() >= 3 && (int) packs.items[1]->pack["preset_count"] == 12; }));

    input.click (DesktopInput::centreOf (*packs.items[1]));
    ASSERT_TRUE (waitFor ([&] { return packs.items[1]->selected && packs.items[1]->getImage().isValid(); }));
    pumpMessages (100);
    EXPECT_EQ (columns.getPresetColumn().items.size(), 3); // two presets of the library, one of the store
    saveSnapshot (renderComponent (*window), "preset_browser_core_pack");

    auto& row = *columns.getPresetColumn().items[1];
    input.moveTo (DesktopInput::at (row, { row.getWidth() - 6, 10 }));
    // Zero fade ticks with the timer running is the fully lit state, which the snapshot should
    // catch.
    ASSERT_TRUE (waitFor ([&] { return row.isTimerRunning() && row.fadeTicks == 0; }));
    saveSnapshot (renderComponent (*window), "preset_browser_row_hover");

    // Once the pointer leaves, the highlight fades out within half a second.
    input.moveTo (DesktopInput::at (*packs.items[0], { 10, 10 }));
    ASSERT_TRUE (waitFor ([&] { return ! row.isTimerRunning(); }, 2000));
    // A stopped timer alone could mean a fade cut short; the tick count shows that it ran its full
    // length.
    EXPECT_GE (row.fadeTicks, SearchCols::PresetColumn::PresetItem::fadeLength);
}
