/*
 * Checks the preset box from the files on disk to the text it paints: how the menu groups presets
 * into packs, when it is rebuilt, and what a chosen item loads. The menu is built while messages
 * are pumped, so tests wait for its items or names before reading it. Tests that read the menu
 * first empty the shared presets folder, since files left by another test would appear in it. The
 * last tests cover the colour and text of a menu row and the shortening of a long name.
 */
#include "core/Shared.h"
#include "editor/PresetMenuItem.h"
#include "editor/PresetsComboBox.h"
#include "support/GlyphProbe.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace
{
    // Saving takes no arguments, so name and value must be in the processor first. The name stays
    // current afterwards; callers replace meta when they need no current preset.
    void save (TestProcessor& p, const juce::String& name, float mix)
    {
        p.meta.setProperty ("name", name, nullptr);
        p.getParam (1)->setRealValue (mix);
        p.savePresetFile();
    }

    void settle (InternalPlugin& p)
    {
        // At most 400 rounds of 5 ms, about 2 seconds, and running out is not reported. The extra
        // 40 ms lets messages posted at the end of the work arrive.
        for (int i = 0; i < 400 && p.isBusy(); ++i)
            pumpMessages (5);
        pumpMessages (40);
    }
}

TEST (PresetsComboBox, MenuListsPacksAndLoadsByTheNameItWasBuiltWith)
{
    presetsFolder.deleteRecursively();
    ScopedDefaultSkin skin;
    TestProcessor p;
    for (const auto* name : { "Bass", "Lead" })
        save (p, name, 40.0f);
    // A second pack, and a preset outside any pack.
    p.getPluginPresetFolder().getChildFile ("Drums").createDirectory();
    p.getPresetFile ("Lead").copyFileTo (p.getPluginPresetFolder().getChildFile ("Drums/Kick.fx"));
    p.getPresetFile ("Bass").copyFileTo (p.getPluginPresetFolder().getChildFile ("Loose.fx"));
    // Without this the last saved name, "Lead", would still be current and the box would not start
    // out empty.
    p.meta = juce::ValueTree ("meta");

    PresetsComboBox box (&p);
    box.setSize (100, 80);
    EXPECT_EQ (box.getHeight(), 50) << "never higher than half its width";
    EXPECT_EQ (box.getShownText(), "");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return box.getMenu().getNumItems() > 0; }, 10000));

    const auto& menu = box.getMenu();
    juce::StringArray titles;
    // The iterator does not enter submenus here, so it yields only the pack titles.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        titles.add (it.getItem().text);
    EXPECT_EQ (titles, juce::StringArray ({ "Drums", "User", "No Pack" }));

    // Choosing "Lead" after a refresh moved every preset down the list loads
    // "Lead", not whatever the old position holds now.
    const auto builtWith = box.getMenuNames();
    // Item ids are list positions plus one, because 0 means the menu was dismissed. A missing name
    // gives -1 + 1 = 0, which the next assertion catches.
    const auto leadId = builtWith.indexOf ("Lead") + 1;
    ASSERT_GT (leadId, 0);
    save (p, "Aardvark", 10.0f);
    p.meta = juce::ValueTree ("meta");
    p.refreshPresets (true);
    // If "Lead" had kept its position, loading by position would pass as well and the test would
    // prove nothing.
    ASSERT_NE (p.presetList.indexOf ("Lead") + 1, leadId);

    box.menuItemChosen (leadId, builtWith);
    settle (p);
    EXPECT_EQ (p.getCurrentPresetName(), "Lead");
    // Neither a dismissed menu (0) nor an id past the end of the list may change the preset.
    box.menuItemChosen (0, builtWith);
    box.menuItemChosen (999, builtWith);
    EXPECT_EQ (p.getCurrentPresetName(), "Lead");

    p.setDirty (true);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return box.getShownText() == "*Lead*"; }, 20000)) << box.getShownText();
}

TEST (PresetsComboBox, OnlyANewListOfPresetsRebuildsTheMenuFromFoldersListedOnAThread)
{
    presetsFolder.deleteRecursively();
    ScopedDefaultSkin skin;
    TestProcessor p;
    save (p, "Bass", 40.0f);
    p.meta = juce::ValueTree ("meta");

    PresetsComboBox box (&p);
    box.setSize (100, 20);
    // Rows sit inside the pack submenus, hence the recursive iterator. The row's address serves as
    // the menu's identity: it is compared, not dereferenced, and a rebuilt menu has new rows.
    const auto firstRow = [&box]() -> const juce::PopupMenu::CustomComponent*
    {
        for (juce::PopupMenu::MenuItemIterator it (box.getMenu(), true); it.next();)
            if (it.getItem().customComponent != nullptr)
                return it.getItem().customComponent.get();
        return nullptr;
    };
    ASSERT_TRUE (pumpMessagesUntil ([&] { return firstRow() != nullptr; }, 10000));
    const auto* row = firstRow();

    // Controls turned, the preset loaded and modified: the text follows, the menu stays.
    for (int step = 0; step < 5; ++step)
    {
        p.getParam (1)->setRealValue (10.0f * (float) step);
        p.sendChangeMessage();
        // Pumping inside the loop lets the box react to each change in turn, giving it five
        // chances to rebuild wrongly.
        pumpMessages (20);
    }
    p.loadPresetByName ("Bass");
    settle (p);
    p.setDirty (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return box.getShownText() == "*Bass*"; }, 10000)) << box.getShownText();
    // Leaves time for a late rebuild to show before the rows are compared.
    pumpMessages (50);
    EXPECT_EQ (firstRow(), row) << "the menu was built again";

    // A new preset in the list: a new menu, with it.
    p.meta = juce::ValueTree ("meta");
    save (p, "Lead", 50.0f);
    p.refreshPresets (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return box.getMenuNames().contains ("Lead"); }, 10000));
    EXPECT_NE (firstRow(), row);
    int rows = 0;
    for (juce::PopupMenu::MenuItemIterator it (box.getMenu(), true); it.next();)
        rows += it.getItem().customComponent != nullptr ? 1 : 0;
    // "Bass" and "Lead" once each: the new menu replaces the old rows instead of adding to them.
    EXPECT_EQ (rows, 2);
}

// A large library's menu is built over many turns of the message loop, each
// returning after one slice, so that what waits (a paint, a click) comes
// between them; the menu then lists every preset.
TEST (PresetsComboBox, ALargeMenuIsBuiltOverManyTurnsOfTheMessageLoop)
{
    presetsFolder.deleteRecursively();
    ScopedDefaultSkin skin;
    TestProcessor p;
    constexpr int packs = 40, perPack = 50;
    for (int pack = 0; pack < packs; ++pack)
    {
        const auto folder = p.getPluginPresetFolder().getChildFile ("Pack " + juce::String (pack));
        folder.createDirectory();
        // The numbers run on across packs, so all 2000 names differ: pack 2, preset 3 is "Preset
        // 103". The listing needs only the files' names, so their content can be a dummy.
        for (int i = 0; i < perPack; ++i)
            folder.getChildFile ("Preset " + juce::String (pack * perPack + i) + ".fx").replaceWithText ("x");
    }
    p.presetListFilled = true;
    p.refreshPresets (true);
    ASSERT_EQ (p.presetList.size(), packs * perPack);

    PresetsComboBox box (&p);
    box.setSize (100, 20);
    auto turnsMidBuild = 0;
    const auto end = juce::Time::getMillisecondCounter() + 60000;
    // Messages are dispatched one at a time, so the build can be observed after each. A turn
    // counts only if the menu is still unfinished when it returns; a build done in a single turn
    // would count none. The deadline keeps a stuck build from hanging the test.
    while (box.getMenuNames().isEmpty() && juce::Time::getMillisecondCounter() < end)
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
        else if (box.isBuildingMenu())
            ++turnsMidBuild;
    }

    EXPECT_GT (turnsMidBuild, 1) << "the menu was built in one turn";
    int rows = 0;
    for (juce::PopupMenu::MenuItemIterator it (box.getMenu(), true); it.next();)
        rows += it.getItem().customComponent != nullptr ? 1 : 0;
    EXPECT_EQ (rows, packs * perPack);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! box.isBuildingMenu(); }, 20000));
}

TEST (PresetsComboBox, WithoutAProcessorItIsDisabledAndShowsThePlaceholder)
{
    ScopedDefaultSkin skin;
    PresetsComboBox box (nullptr);
    box.setSize (100, 18);
    EXPECT_FALSE (box.isEnabled());
    EXPECT_GT (countPaintedPixels (renderComponent (box)), 0);
}

TEST (PresetMenuItem, StorePresetsTurnGreenWhenOwnedOrFree)
{
    const auto text = juce::Colour (0xffe0e0f0);
    const auto plain = PresetMenuItem::textColourFor (juce::ValueTree ("Preset"), text, 0.0f);

    struct Case { juce::var price, owned; bool green; };
    // A void value leaves its property out, while 0 is a real price. A free entry is green without
    // being owned, a priced one only when owned, and an owned entry without a price stays plain.
    const Case cases[] = { { 0, {}, true }, { 5, false, false }, { 5, true, true }, { {}, true, false } };
    for (const auto& c : cases)
    {
        juce::ValueTree entry ("Preset");
        if (! c.price.isVoid()) entry.setProperty ("price", c.price, nullptr);
        if (! c.owned.isVoid()) entry.setProperty ("owned", c.owned, nullptr);
        const auto colour = PresetMenuItem::textColourFor (entry, text, 0.0f);
        EXPECT_EQ (colour, c.green ? plain.interpolatedWith (juce::Colour (0xff008000), 0.25f) : plain)
            << c.price.toString() << " " << c.owned.toString();
    }

    juce::SharedResourcePointer<MySharedData> shared;
    shared->debugMode = true;
    PresetMenuItem row (juce::ValueTree ("Preset").setProperty ("name", "Sweep", nullptr).setProperty ("product_version", "8.28", nullptr));
    // The same row gives both texts, so the flag is read on each call and not when the row is
    // made.
    EXPECT_EQ (row.getText(), "Sweep : 8.28");
    shared->debugMode = false;
    EXPECT_EQ (row.getText(), "Sweep");
}

// A name too long for the box ends in its ellipsis before the arrows.
TEST (PresetsComboBox, ALongNameEndsBeforeTheArrows)
{
    ScopedDefaultSkin skin;
    TestProcessor p;
    const juce::String name ("A Preset Whose Name Is Far Too Long For The Box");
    p.meta.setProperty ("name", name, nullptr);
    p.setDirty (false); // as loaded: the name alone
    PresetsComboBox box (&p);
    box.setSize (100, 18);
    box.refreshMenu();
    ASSERT_EQ (box.getShownText(), name);

    constexpr float scale = 2.0f;
    const GlyphProbe probe (box, scale);
    saveSnapshot (probe.getImage(), "preset-box-long-name");
    // More than four glyphs means that part of the name is drawn, not just an ellipsis. Spaces
    // draw no glyph, so the full name would give 37.
    ASSERT_GT (probe.getGlyphs().size(), 4u);
    EXPECT_LT (probe.getGlyphs().size(), (size_t) name.removeCharacters (" ").length()) << "shortened";

    // The arrows take a square as wide as the box is high at its right end. It is scaled like the
    // glyphs: x 82 to 100 becomes 164 to 200.
    const auto arrows = (juce::Rectangle<int> (box.getWidth() - box.getHeight(), 0, box.getHeight(), box.getHeight()).toFloat() * scale)
                            .getSmallestIntegerContainer();
    for (const auto& glyph : probe.getGlyphs())
        EXPECT_FALSE (glyph.box.intersects (arrows)) << GlyphProbe::describe (glyph);
}
