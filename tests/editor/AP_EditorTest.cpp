/*
 * Checks the editor's geometry and the widgets in its top bar against exact numbers. The layout
 * tests resize or click, pump messages where the effect arrives later, and compare bounds, first
 * in the bar's unscaled coordinates and then through its scale transform. The metronome, CPU
 * colour and desktop scale tests call the calculations directly with chosen inputs, including
 * broken ones. Tempo, debug flag and account data live in shared objects, so the tests that change
 * them put them back at the end.
 */
#include "editor/EditorScene.h"
#include "editor/MetronomeDisplay.h"
#include "editor/MetronomeWidget.h"
#include "editor/SkinPalette.h"
#include "editor/SkinIcons.h"
#include "editor/StyleSheet.h"

#include <gtest/gtest.h>

#include <functional>

TEST (AP_Editor, OpensAroundThePanelAndKeepsItsAspectRatio)
{
    EditorScene s;
    auto& editor = *s.editor;
    auto& bar = s.bar();

    EXPECT_EQ (editor.getWidth(), 508);
    EXPECT_EQ (editor.getHeight(), 346);
    // The panel sets the editor's size: 4 + 500 + 4 makes 508 across, and 26 + 312 + 8 makes 346
    // down.
    EXPECT_EQ (bar.getContent().getBounds(), juce::Rectangle<int> (4, 26, 500, 312));

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The limits are two thirds and twice the normal size, with fractions dropped: 508 * 2 / 3
    // gives 338 and 346 * 2 / 3 gives 230.
    EXPECT_EQ (constrainer->getMinimumWidth(), 338);
    EXPECT_EQ (constrainer->getMinimumHeight(), 230);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1016);
    EXPECT_EQ (constrainer->getMaximumHeight(), 692);
    // The ratio comes from the full size, not from the truncated minimum: 338 / 230 would already
    // be off in the third decimal.
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 508.0 / 346.0, 1e-9);

    // The bar's row.
    EXPECT_EQ (bar.menuButton.getBounds(), juce::Rectangle<int> (486, 4, 18, 18));
    // The right-hand group is placed from the right edge with gaps of 4: the menu button starts at
    // 486, so the monitor starts at 486 - 4 - 50 = 432 and the metronome at 432 - 4 - 130 = 298.
    EXPECT_EQ (bar.cpuMonitor.getBounds(), juce::Rectangle<int> (432, 4, 50, 18));
    EXPECT_EQ (bar.metronome.getBounds(), juce::Rectangle<int> (298, 4, 130, 18));
    EXPECT_EQ (bar.enabledButton.getBounds(), juce::Rectangle<int> (4, 4, 18, 18));
    EXPECT_EQ (bar.liveButton.getBounds(), juce::Rectangle<int> (22, 4, 18, 18));
    EXPECT_EQ (bar.previousButton.getBounds(), juce::Rectangle<int> (44, 4, 18, 18));
    EXPECT_EQ (bar.presetsComboBox.getBounds(), juce::Rectangle<int> (62, 4, 100, 18));
    EXPECT_EQ (bar.nextButton.getBounds(), juce::Rectangle<int> (162, 4, 18, 18));
    EXPECT_EQ (bar.saveButton.getBounds(), juce::Rectangle<int> (184, 4, 18, 18));
    EXPECT_EQ (bar.browseButton.getBounds(), juce::Rectangle<int> (202, 4, 18, 18));
    EXPECT_EQ (bar.favouritesButton.getBounds(), juce::Rectangle<int> (220, 4, 18, 18));
    EXPECT_FALSE (bar.quickLaunch.isVisible());

    // A host resize to twice the width scales the whole bar.
    editor.setSize (1016, 692);
    EXPECT_EQ (editor.getHeight(), 692);
    // The bar keeps its own coordinates at any size and is only transformed, so the bounds above
    // stay valid: 1016 / 508 gives 2.
    EXPECT_EQ (bar.getTransform(), juce::AffineTransform::scale (2.0f));

    // The favourites row moves the panel down and grows the bar and the editor.
    editor.setSize (508, 346);
    bar.favouritesButton.triggerClick();
    // triggerClick() is delivered through the message loop, so the new height appears only after
    // pumping. A timeout here is caught by the height check below.
    pumpMessagesUntil ([&] { return editor.getHeight() == 384; }, 20000);
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, 0, 508, 384));
    // The row ends at 25 + 35 = 60 and a gap of 4 puts the panel at 64. That is 38 lower than
    // before, the same amount the editor grows: 346 + 38 = 384.
    EXPECT_EQ (bar.getContent().getPosition(), juce::Point<int> (4, 64));
    EXPECT_EQ (bar.quickLaunch.getBounds(), juce::Rectangle<int> (4, 25, 500, 35));
    EXPECT_EQ (editor.getHeight(), 384);

    bar.favouritesButton.triggerClick();
    pumpMessagesUntil ([&] { return editor.getHeight() == 346; }, 20000);
    EXPECT_EQ (editor.getHeight(), 346);
    EXPECT_EQ (bar.getContent().getPosition(), juce::Point<int> (4, 26));

    saveSnapshot (renderComponent (editor, 2.0f), "editor-signed-out");
}

TEST (AP_Editor, ReopensAtTheSizeItClosedWith)
{
    EditorScene s;
    s.editor->setSize (762, 519);
    s.openEditor();
    EXPECT_EQ (s.editor->getWidth(), 762);
    // Computed with the same truncation, since a quotient a hair below 519 would become 518.
    EXPECT_EQ (s.editor->getHeight(), (int) (762 / (508.0 / 346.0)));
}

TEST (AP_Editor, DesktopScaleFollowsTheNarrowestDisplay)
{
    EXPECT_FLOAT_EQ (AP_Editor::desktopScaleFor ({ 1024, 1920 }), 0.8f);
    EXPECT_FLOAT_EQ (AP_Editor::desktopScaleFor ({ 1920 }), 1.0f);
    // With no display to measure, the scale stays at 1.
    EXPECT_FLOAT_EQ (AP_Editor::desktopScaleFor ({}), 1.0f);
    EXPECT_EQ (AP_Editor::versionText(), "8.28");
}

//==============================================================================
TEST (MetronomeDisplay, BeatOfTheBarKeepsTheSignAndSurvivesABrokenNumerator)
{
    // Beats count from 1, and the remainder keeps the sign of the position: 5.0 in four gives 1,
    // so beat 2, while -1.0 gives -1, so beat 0 and not 4. In three, 7.9 leaves 1.9, which is cut
    // to 1 and gives beat 2. The 1.0e30 row needs the remainder taken before any conversion to
    // int, which could not hold the position.
    struct Case { double ppq; int numerator; bool hasSignature; int beats, beat; };
    const Case cases[] = {
        { 5.0, 4, true, 4, 2 },
        { -1.0, 4, true, 4, 0 },
        { -4.0, 4, true, 4, 1 },
        { 7.9, 3, true, 3, 2 },
        { 5.0, 0, true, 4, 2 },   // a host's numerator of 0 is taken as 4
        { 5.0, -3, true, 4, 2 },
        { 5.0, 4, false, 4, 2 },
        { 1.0e30, 4, true, 4, 1 },
    };

    for (const auto& c : cases)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setPpqPosition (c.ppq);
        // Otherwise the signature stays unset, as with a host that reports none, and four beats
        // are expected.
        if (c.hasSignature)
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { c.numerator, 4 });
        EXPECT_EQ (MetronomeDisplay::beatsPerBar (info), c.beats) << c.ppq << " " << c.numerator;
        EXPECT_EQ (MetronomeDisplay::currentBeat (info), c.beat) << c.ppq << " " << c.numerator;
    }
}

TEST (MetronomeWidget, TapsAndTypedTempiReachTheTransport)
{
    ScopedDefaultSkin skin;
    juce::SharedResourcePointer<MySharedData> shared;
    MetronomeWidget m;
    m.setSize (130, 18);
    EXPECT_EQ (m.tapButton.getBounds(), juce::Rectangle<int> (25, 2, 30, 14));
    EXPECT_EQ (m.bpmLabel.getBounds(), juce::Rectangle<int> (55, 3, 40, 12));
    EXPECT_EQ (m.display.getX(), 95);

    struct Case { double first, second; double bpm; };
    // The tempo is 60000 over the gap in milliseconds, held between 20 and 300: 500 gives 120, 100
    // would give 600 and becomes 300, 4000 would give 15 and becomes 20. The last pair is further
    // apart than the two-second limit but still counts, because no refresh() runs between its
    // taps.
    for (const auto& c : { Case { 1000.0, 1500.0, 120.0 }, Case { 1000.0, 1100.0, 300.0 }, Case { 1000.0, 5000.0, 20.0 } })
    {
        m.tap (c.first);
        EXPECT_TRUE (m.isTapPending());
        m.tap (c.second);
        // The second tap uses up the first, so each pair starts afresh.
        EXPECT_FALSE (m.isTapPending());
        EXPECT_DOUBLE_EQ (shared->playHead.getBpm(), c.bpm);
    }

    // A first tap that waits more than two seconds is forgotten.
    m.tap (10000.0);
    // 2001 ms after the tap, just past the limit.
    m.refresh (12001.0);
    EXPECT_FALSE (m.isTapPending());

    // Text without a number ends at the lower limit and 1000 at the upper. The label drops the
    // fraction, so 97.6 shows as 97 while the transport keeps it; the float literal and the
    // tolerance allow for single precision.
    for (const auto& [typed, bpm, shown] : { std::tuple { "abc", 20.0, "20" }, { "1000", 300.0, "300" }, { "97.6", 97.6f, "97" } })
    {
        m.bpmLabel.setText (typed, juce::sendNotificationSync);
        EXPECT_NEAR (shared->playHead.getBpm(), bpm, 1e-4) << typed;
        // Rewrites the label from the transport's tempo, replacing what was typed.
        m.refresh (0.0);
        EXPECT_EQ (m.bpmLabel.getText(), shown) << typed;
    }
    // The play head is shared, so the tempo is set back for whatever uses it next.
    shared->playHead.setBpm (120.0f);
}

TEST (CPU_Monitor, BarColourTurnsRedWithTheLoadNotTheHeldLevel)
{
    // Colour and alpha are compared separately, hence the opaque copy. At 0.9 the mix is 0.8 of
    // the way to red.
    EXPECT_EQ (CPU_Monitor::barColour (0.9f, 0.9f).withAlpha (1.0f), juce::Colour (0xff008000).interpolatedWith (juce::Colour (0xffff0000), 0.8f));
    // 0.9 of 255 is 229.5, rounded up.
    EXPECT_EQ (CPU_Monitor::barColour (0.9f, 0.9f).getAlpha(), 230);
    // The first argument of 0.6 adds no red: the hue follows the second, which is too low here.
    EXPECT_EQ (CPU_Monitor::barColour (0.6f, 0.2f).withAlpha (1.0f), juce::Colour (0xff008000));
    EXPECT_EQ (CPU_Monitor::barColour (0.0f, 0.0f).getAlpha(), 0);
}

TEST (AP_Layout, TheMainMenuOffersTheAdminItemsToDeveloperAccountsOnly)
{
    EditorScene s;
    auto& shared = s.processor.getSharedData();
    const auto titlesOf = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray titles;
        // The iterator stays on the top level, so a submenu counts as one entry, listed by its
        // text; plain items are listed by their ID.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            titles.add (it.getItem().subMenu != nullptr ? it.getItem().text : juce::String (it.getItem().itemID));
        return titles;
    };

    EXPECT_EQ (titlesOf (s.bar().buildMainMenu()), juce::StringArray ({ "1", "3", "4", "5" }));

    shared.config.developerAccounts = { "dev@example.com" };
    // The admin entry needs both halves: an address in the developer list and the same one on the
    // signed-in user.
    shared.getUserTree().setProperty ("email", "dev@example.com", nullptr);
    const auto menu = s.bar().buildMainMenu();
    EXPECT_EQ (titlesOf (menu), juce::StringArray ({ "1", "3", "4", "5", "Admin" }));

    // The iterator refers to the menu's items, so the menu is kept in a variable that outlives it.
    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next() && it.getItem().subMenu == nullptr) {}
    ASSERT_NE (it.getItem().subMenu, nullptr);
    auto* adminIcon = dynamic_cast<juce::DrawablePath*> (it.getItem().image.get());
    ASSERT_NE (adminIcon, nullptr);
    // Outlines are compared as text, so the menu may hold a different drawable with the same
    // shape.
    EXPECT_EQ (adminIcon->getPath().toString(), s.skin->getIcon (SkinIcons::faders).getPath().toString()) << "the faders icon, 68";
    juce::StringArray admin;
    for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
        admin.add (juce::String (sub.getItem().itemID) + " " + sub.getItem().text);
    EXPECT_EQ (admin, juce::StringArray ({ "6 Show Debug", "7 Refresh Current Preset", "8 Refresh All Presets",
                                           "9 Download All Pack Presets", "10 Export Current", "11 Export All Packs" }));

    // "Show Debug" turns the debug flag on: the "DEBUG" button appears left of the tempo box.
    AP_Layout::menuItemChosenCallback (6, &s.bar());
    // The callback was called directly with the item's ID, so no popup has to open.
    EXPECT_TRUE (s.bar().debugButton.isVisible());
    EXPECT_EQ (s.bar().debugButton.getRight(), s.bar().metronome.getX());
    // Flag, list and address sit in shared data and would otherwise carry over to other users of
    // it.
    shared.debugMode = false;
    shared.config.developerAccounts.clear();
    shared.getUserTree().removeProperty ("email", nullptr);
}

// The version badge sits in the bar's free stretch: at the smallest, the
// usual and the largest editor size it covers no control.
TEST (AP_Editor, TheVersionBadgeCoversNoControlAtAnySize)
{
    EditorScene s;
    auto& editor = *s.editor;
    // Read before any resize. With 508 by 346 the sizes below come to 338 by 230, 508 by 346 and
    // 1016 by 692, the limits the constrainer allows and the normal size.
    const auto w = s.bar().getWidth(), h = s.bar().getHeight();

    for (const auto size : { juce::Point<int> (2 * w / 3, 2 * h / 3), { w, h }, { 2 * w, 2 * h } })
    {
        editor.setSize (size.x, size.y);
        const auto badge = editor.getBadgeBounds();
        // An empty badge intersects nothing, so the checks below would pass without testing
        // anything.
        EXPECT_FALSE (badge.isEmpty()) << size.toString();

        // A std::function, because the lambda has to call itself by name to walk the tree.
        std::function<void (juce::Component&)> expectClear = [&] (juce::Component& parent)
        {
            for (auto* c : parent.getChildren())
            {
                // Skips the whole branch: children of a hidden component cannot be seen either.
                if (! c->isVisible() || c->getWidth() == 0)
                    continue;
                // The badge lies over these two containers by design, so only what is inside them
                // is tested.
                if (c != &s.bar() && c != &s.bar().getContent())
                {
                    // Bounds are converted into the editor's space, the bar's scale included, so
                    // that both rectangles use the same coordinates.
                    EXPECT_FALSE (badge.intersects (editor.getLocalArea (c, c->getLocalBounds())))
                        << size.toString() << ": the badge at " << badge.toString() << " covers " << c->getName()
                        << " at " << editor.getLocalArea (c, c->getLocalBounds()).toString();
                }
                expectClear (*c);
            }
        };
        expectClear (editor);
    }
}
