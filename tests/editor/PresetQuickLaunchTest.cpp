/*
 * Checks that the quick launch bar ends up with the user's favourites even when it opens before
 * the settings are read, and that its slots obey the bar's width and the click position. Settings
 * load in the background, so the tests pump messages until they are in. Favourites set on one
 * processor are read back by a second.
 */
#include "editor/AP_Editor.h"
#include "editor/PresetQuickLaunch.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
    void waitForSettings (InternalPlugin& p)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return p.settings.hasProperty ("pluginName") && ! p.isBusy(); }, 20000));
    }
}

TEST (PresetQuickLaunch, AnEditorOpenedBeforeTheSettingsThreadFinishedKeepsTheUsersList)
{
    ScopedDefaultSkin skin;
    {
        TestProcessor first;
        first.loadSettingsOnce();
        waitForSettings (first);
        first.favourites.set (0, "Warm Pad");
        first.favourites.set (4, "Acid");
    }

    // The first processor is gone by now, so its names can come only from what it left behind. The
    // delay keeps the settings job unfinished while the bar is built.
    TestProcessor p;
    p.settingsJobMs = 400;
    p.loadSettingsOnce();
    {
        PresetQuickLaunch bar (p);
        bar.setSize (600, 35);
        EXPECT_FALSE (bar.hasReadFavourites());
        EXPECT_TRUE (bar.getSlot (0).getPresetName().isEmpty());

        // The user fills slot 2 while the settings are still being read.
        p.meta.setProperty ("name", "Fresh", nullptr);
        bar.getSlot (2).clickAt (10);

        waitForSettings (p);
        EXPECT_TRUE (bar.hasReadFavourites());
        EXPECT_EQ (bar.getSlot (0).getPresetName(), "Warm Pad");
        EXPECT_EQ (bar.getSlot (2).getPresetName(), "Fresh");
        EXPECT_EQ (bar.getSlot (4).getPresetName(), "Acid");
    }

    EXPECT_EQ (p.favourites.size(), 10);
    EXPECT_EQ (p.favourites[0], "Warm Pad");
    EXPECT_EQ (p.favourites[2], "Fresh");
    EXPECT_EQ (p.favourites[4], "Acid");
}

TEST (PresetQuickLaunch, SlotsFollowTheBarsWidthAndClicksByZone)
{
    ScopedDefaultSkin skin;
    TestProcessor p;
    p.loadSettingsOnce();
    waitForSettings (p);
    PresetQuickLaunch bar (p);

    struct Case { int width, shown, slotWidth; };
    // The expected widths fit (width - 10) / shown, rounded down: 590 / 6 = 98, 340 / 4 = 85, 1490
    // / 10 = 149.
    for (const auto& c : { Case { 600, 6, 98 }, Case { 350, 4, 85 }, Case { 1500, 10, 149 } })
    {
        bar.setSize (c.width, 35);
        int shown = 0;
        for (int i = 0; i < PresetQuickLaunch::numSlots; ++i)
            shown += bar.getSlot (i).isVisible() ? 1 : 0;
        EXPECT_EQ (shown, c.shown) << c.width;
        EXPECT_EQ (bar.getSlot (0).getWidth(), c.slotWidth) << c.width;
    }

    // With no current preset a click stores nothing; a 100-pixel slot
    // empties at x = 76 and loads at x = 75.
    auto& slot = bar.getSlot (0);
    slot.setSize (100, 27);
    slot.clickAt (10);
    EXPECT_TRUE (slot.getPresetName().isEmpty());

    slot.showName ("Keep");
    slot.clickAt (75);
    // One request in all, so the earlier click on the empty slot asked for no load.
    EXPECT_EQ (p.presetRequests.size(), 1);
    EXPECT_EQ (p.presetRequests[0], "Keep");
    slot.clickAt (76);
    EXPECT_TRUE (slot.getPresetName().isEmpty());
}
