#include "editor/Screen.h"
#include "editor/SettingsWindow.h"
#include "screens/PresetBrowserLayout.h"
#include "screens/SearchScreenFixture.h"

// The preset browser window, opened as the top bar opens it and used with real input.
namespace
{
    class PresetBrowsers : public SearchScreenTest
    {
    protected:
        void TearDown() override
        {
            for (auto* w : SettingsWindow::getOpenWindows())
                w->close();
            for (auto* s : Screen::getOpenScreens())
                delete s;
            pumpMessages (20);
            SearchScreenTest::TearDown();
        }

        PresetBrowserLayout* open()
        {
            auto* browser = PresetBrowserLayout::open (processor);
            window = SettingsWindow::getOpenWindows().getLast();
            pumpMessages (50);
            return browser;
        }

        bool searchSettled (PresetBrowserLayout& browser, const juce::String& newest)
        {
            return waitFor ([&] { return ! browser.getSearchLayout().isLocalSearchPending()
                                         && namesIn (browser.getSearchLayout().getResults(), "All").contains (newest); });
        }

        /** The screen position of a row of the right column. */
        static juce::Point<int> presetRow (PresetBrowserLayout& browser, int row)
        {
            auto& list = browser.getSearchLayout().getColumns().getPresetList();
            return DesktopInput::at (list, { 40, row * SearchCols::presetRowHeight + SearchCols::presetRowHeight / 2 });
        }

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

    juce::Array<juce::Component*> shown;
    for (auto* child : browser->getChildren())
        if (child->isVisible())
            shown.add (child);
    EXPECT_EQ (shown, juce::Array<juce::Component*> ({ &browser->getSearchLayout() }));
    EXPECT_EQ (browser->getSearchLayout().getBounds(), juce::Rectangle<int> (4, 30, 442, 666));
    EXPECT_FALSE (browser->getLoadButton().isEnabled());

    ASSERT_TRUE (searchSettled (*browser, "Night Sweep"));
    pumpMessages (150);
    EXPECT_FALSE (browser->getLoadButton().isEnabled()); // nothing focused yet
    saveSnapshot (renderComponent (*window), "preset_browser_everything");

    input.click (DesktopInput::at (browser->getSearchLayout().getSearchBox(), { 30, 10 }));
    input.type ("bass\n");
    ASSERT_TRUE (waitFor ([&] { return lastSearchText() == "bass"; }));
    ASSERT_TRUE (searchSettled (*browser, "Night Sweep"));
    pumpMessages (50);
    saveSnapshot (renderComponent (*window), "preset_browser_bass");

    // Picking a pack on the left lists its presets on the right.
    auto& packs = browser->getSearchLayout().getColumns().getPackList();
    input.click (DesktopInput::at (packs, { 30, SearchCols::packRowHeight + SearchCols::packRowHeight / 2 }));
    ASSERT_TRUE (waitFor ([&] { return browser->getSearchLayout().getColumns().getSelectedPack()["name"].toString() == "Core"; }));
    waitFor ([&] { return browser->getSearchLayout().getColumns().getPresetList().getModel()->getNumRows() == 2; });
    EXPECT_EQ (browser->getSearchLayout().getColumns().getPresetList().getModel()->getNumRows(), 2);
    saveSnapshot (renderComponent (*window), "preset_browser_bass_core");
}

TEST_F (PresetBrowsers, ADoubleClickOnAResultLoadsItAndTheLoadButtonLoadsTheFocusedResultAndCloses)
{
    auto* browser = open();
    ASSERT_TRUE (searchSettled (*browser, "Night Sweep"));
    pumpMessages (50);

    input.doubleClick (presetRow (*browser, 0));
    ASSERT_TRUE (waitFor ([&] { return processor.presetRequests.contains ("Deep Bass"); }));

    // The table's focus reaches the browser on its next tick; a result without a name loads nothing.
    juce::Component::SafePointer<PresetBrowserLayout> alive (browser);
    auto& table = browser->getSearchLayout().getResultTable();
    table.setFocusedItem (juce::ValueTree ("object"), false);
    ASSERT_TRUE (waitFor ([&] { return browser->getLoadButton().isEnabled(); }));
    browser->buttonClicked (&browser->getLoadButton());
    EXPECT_TRUE (browser->isVisible());

    juce::ValueTree row ("object");
    row.setProperty ("id", 11, nullptr).setProperty ("preset_name", "Warm Pad", nullptr).setProperty ("name", "other", nullptr);
    table.setFocusedItem (row, false);
    ASSERT_TRUE (waitFor ([&] { return browser->getPresetTree()["preset_name"].toString() == "Warm Pad"; }));
    browser->buttonClicked (&browser->getLoadButton());

    EXPECT_TRUE (processor.presetRequests.contains ("Warm Pad"));
    ASSERT_TRUE (waitFor ([&] { return alive == nullptr; })); // the window closed with its content
}

TEST_F (PresetBrowsers, ScrollingToTheEndOfTheResultsAsksTheStoreForTheNextPage)
{
    for (int i = 0; i < 40; ++i)
        addPreset ("Lead " + juce::String (i), "Core", 500 + i);

    auto* browser = open();
    ASSERT_TRUE (searchSettled (*browser, "Night Sweep"));
    pumpMessages (50);
    ASSERT_TRUE (fake.requestsTo ("presets/get_presets/").back().field ("page") == "1");

    const auto overList = DesktopInput::centreOf (browser->getSearchLayout().getColumns().getPresetList());
    for (int i = 0; i < 40 && fake.requestsTo ("presets/get_presets/").size() < 2; ++i)
        input.click (overList, 5); // the wheel, downwards

    ASSERT_TRUE (waitFor ([&] { return fake.requestsTo ("presets/get_presets/").size() >= 2; }));
    EXPECT_EQ (fake.requestsTo ("presets/get_presets/").back().field ("page"), "2");
    ASSERT_TRUE (waitFor ([&] { return libraryClient().searchQuery.page == 2; }));
}

TEST_F (PresetBrowsers, OfflineItShowsTheLocalResultsUnderTheOfflineNotice)
{
    API_Adaptor::setServiceConfig (AppConfig());
    auto* browser = open();

    ASSERT_TRUE (searchSettled (*browser, "Bass Stab"));
    pumpMessages (50);
    EXPECT_FALSE (shared->online);
    saveSnapshot (renderComponent (*window), "preset_browser_offline");
}
