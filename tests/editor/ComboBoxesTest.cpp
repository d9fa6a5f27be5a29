/*
 * Checks the icon choosers, the wave chooser, the menu rows and the text combo box, mostly by
 * rendering them off screen and comparing pixels. Tests that build a component install the default
 * skin first, because the expected colours and icons are read from it. Sizes are set before
 * rendering, since they decide whether an icon is drawn and where. One test opens the real pop-up
 * and clicks in it, so it is skipped unless it has a display of its own.
 */
#include "editor/BV_ComboBox.h"
#include "editor/BV_IconComboBox.h"
#include "editor/CustomMenuItem.h"
#include "editor/PaintHelpers.h"
#include "editor/StyleSheet.h"
#include "editor/WaveformComboBox.h"
#include "support/DesktopInput.h"
#include "support/GlyphProbe.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

namespace
{
    using P = SkinPalette;

    // Counts the notifications a chooser sends. They may arrive through the message queue, so pump
    // messages before reading the count.
    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    // The order fixes the indices the tests select: low pass is 0, high pass 1, band pass 2 and
    // notch 3. The pop-up test also relies on there being exactly four, as it waits for four open
    // rows.
    void addFilterIcons (BV_IconComboBox& box, StyleSheet& skin)
    {
        for (auto i : { SkinIcons::lowPass, SkinIcons::highPass, SkinIcons::bandPass, SkinIcons::notch })
            box.addIcon (skin.getIcon (i));
    }

    // Walks the size of the first image and reads the second at the same positions, so both must
    // have the same size. A pixel counts as soon as its colour differs at all, so zero means
    // identical renderings.
    int countDifferingPixels (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += pixelAt (a, x, y) != pixelAt (b, x, y) ? 1 : 0;
        return n;
    }
}

TEST (ComboBoxes, IconChoosersKeepTheirHeightAtHalfTheirWidth)
{
    ScopedDefaultSkin skin;
    BV_IconComboBox box ("type");
    EXPECT_EQ (box.getName(), "type");

    // The height asked for gives way to half the width: 40 wide and 30 high becomes 40 by 20, and
    // the position stays.
    box.setBounds (5, 7, 40, 30);
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (5, 7, 40, 20));
    // Asking for a height that already fits changes nothing, so the rule settles and does not
    // shrink the box again.
    box.setBounds (5, 7, 40, 20);
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (5, 7, 40, 20));

    WaveformComboBox waves ("wave");
    waves.setBounds (0, 0, 60, 40);
    EXPECT_EQ (waves.getBounds(), juce::Rectangle<int> (0, 0, 60, 30));
}

TEST (ComboBoxes, AnIconChooserShowsItsIconOnlyForAValidIndexAndEnoughWidth)
{
    ScopedDefaultSkin skin;
    BV_IconComboBox box ("type");
    addFilterIcons (box, *skin);
    box.setBounds (0, 0, 80, 40);

    // Nothing is selected yet, so this rendering is the bare field. The later ones are compared
    // with it.
    const auto background = renderComponent (box);
    EXPECT_EQ (hex (pixelAt (background, 40, 20)), hex (skin->getPalette()[P::fieldColourId]));

    box.setSelectedIndex (1);
    EXPECT_GT (countDifferingPixels (renderComponent (box), background), 100) << "icon, frame and gloss";

    // Index 7 lies past the four icons (0 to 3). The chooser must then draw exactly what it drew
    // with no selection, and neither fall back to a neighbouring icon nor keep the last one.
    box.setSelectedIndex (7);
    EXPECT_EQ (countDifferingPixels (renderComponent (box), background), 0);

    // Under 15 pixels wide no icon (at that width the height rule leaves no room at all).
    BV_IconComboBox narrow ("narrow"), empty ("empty");
    // This chooser has icons and a valid index, so only its width can keep the icon away. It is
    // compared with an iconless one of the same size.
    addFilterIcons (narrow, *skin);
    narrow.setSelectedIndex (0);
    narrow.setBounds (0, 0, 14, 10);
    empty.setBounds (0, 0, 14, 10);
    EXPECT_EQ (countDifferingPixels (renderComponent (narrow), renderComponent (empty)), 0);
}

TEST (ComboBoxes, IconsStartInTheSeedColourAndTakeTheTextColourAtAColourChange)
{
    ScopedDefaultSkin skin;
    BV_IconComboBox box ("type");
    addFilterIcons (box, *skin);

    // The pointer is kept over the colour change below: the icon must be recoloured in place,
    // since a rebuilt one would leave it dangling.
    const auto* icon = box.getIcon (0);
    EXPECT_FLOAT_EQ (icon->getStrokeType().getStrokeThickness(), 2.0f);
    EXPECT_EQ (icon->getStrokeType().getJointStyle(), skin->getIcon (SkinIcons::lowPass).getStrokeType().getJointStyle());
    EXPECT_EQ (hex (icon->getStrokeFill().colour), hex (skin->getPalette()[P::themeColourId].withBrightness (0.8f)));
    // The icons are outlines only, so their fill has to stay fully transparent.
    EXPECT_EQ (hex (icon->getFill().colour), hex (juce::Colours::transparentBlack));

    // Only hue and saturation come from the text colour. The brightness of 0xff20a040 is 160 /
    // 255, about 0.63, and the stroke is expected at 0.8.
    box.setColour (P::textColourId, juce::Colour (0xff20a040));
    EXPECT_EQ (hex (icon->getStrokeFill().colour), hex (juce::Colour (0xff20a040).withBrightness (0.8f)));
}

TEST (ComboBoxes, TheWaveChooserBuildsSixPlainWavesAtItsFirstSize)
{
    ScopedDefaultSkin skin;
    WaveformComboBox waves ("wave");
    // The waves are drawn to fit the chooser, so none exist until it has a size.
    EXPECT_EQ (waves.getNumIcons(), 0);

    waves.setSize (80, 40);
    ASSERT_EQ (waves.getNumIcons(), 6);
    // Remembered to show further down that a second resize does not build the icons anew.
    const auto* firstSine = waves.getIcon (0);

    // Gives the point where the wave's path begins. The iterator stands before the first element
    // until next() is called, and that element is the start of the sub-path.
    const auto startOf = [&] (int i)
    {
        juce::Path::Iterator it (waves.getIcon (i)->getPath());
        it.next();
        return juce::Point<float> (it.x1, it.y1);
    };

    EXPECT_EQ (startOf (0), juce::Point<float> (0.0f, 0.0f)) << "the sine starts at the centre";
    // The y axis points down, so -40 is the upper end of a wave that swings 40 either way, 80 in
    // all.
    EXPECT_EQ (startOf (4), juce::Point<float> (0.0f, -40.0f)) << "the square starts at the top";
    EXPECT_EQ (startOf (1), juce::Point<float> (0.0f, 0.0f)) << "the ramps start at zero";
    // Covers indices 0 to 4 and leaves out the sixth wave. In a chooser 80 wide these paths span
    // 79.
    for (int i = 0; i < 5; ++i)
    {
        const auto bounds = waves.getIcon (i)->getPath().getBounds();
        EXPECT_NEAR (bounds.getWidth(), 79.0f, 0.01f) << i;
        EXPECT_NEAR (bounds.getHeight(), 80.0f, 2.0f) << i;
    }

    // Later sizes keep the icons.
    waves.setSize (120, 60);
    EXPECT_EQ (waves.getIcon (0), firstSine);

    waves.setSelectedIndex (3);
    saveSnapshot (renderComponent (waves), "wave-chooser");
}

TEST (ComboBoxes, MenuRowsDrawAnIconWithTextOrAStretchedIconAndTheirStates)
{
    ScopedDefaultSkin skin;
    const auto& p = skin->getPalette();
    const auto& icon = skin->getIcon (SkinIcons::gear);

    int w = 0, h = 0;
    CustomMenuItem withText (icon, "Automation", false);
    withText.getIdealSize (w, h);
    EXPECT_GE (w, 100) << "wider when the text needs it";
    EXPECT_EQ (h, 25);
    // The row keeps a thinner copy of the icon: a stroke of 1, where the choosers use 2.
    EXPECT_FLOAT_EQ (withText.getIcon().getStrokeType().getStrokeThickness(), 1.0f);

    withText.setSize (160, 25);
    const auto row = renderComponent (withText);
    // The icon's square runs from 6 to 19 both ways, which centres it in the row: 6 + 13 + 6 = 25.
    // The next 6 columns stay empty and the text begins at 25.
    EXPECT_GT (countPaintedPixels (row, { 6, 6, 13, 13 }), 0) << "the icon in its square";
    EXPECT_EQ (countPaintedPixels (row, { 19, 0, 6, 25 }), 0) << "nothing between icon and text";
    EXPECT_GT (countPaintedPixels (row, { 25, 0, 60, 25 }), 0) << "the text from x = 25";

    // An empty text selects the other layout, in which the icon is stretched over the row and
    // leaves at least the first 9 columns free.
    CustomMenuItem iconOnly (icon, {}, false);
    iconOnly.setSize (160, 25);
    const auto stretched = renderComponent (iconOnly);
    EXPECT_GT (countPaintedPixels (stretched, { 120, 0, 30, 25 }), 0) << "the icon spans the row";
    EXPECT_EQ (countPaintedPixels (stretched, { 0, 0, 9, 25 }), 0);

    // Ticked and highlighted: the tick's fill over the highlight's.
    CustomMenuItem both (icon, "Both", true), highlighted (icon, "Both", false);
    both.setSize (160, 25);
    highlighted.setSize (160, 25);
    both.setHighlighted (true);
    highlighted.setHighlighted (true);
    EXPECT_TRUE (both.isRowHighlighted());

    // The expected colours are composed as the row paints them, highlight first and tick above it.
    // Both are half transparent, so the other order would give another colour. The probe at (150,
    // 4) lies right of the short text, and two layers get a little more tolerance for rounding.
    const auto highlight = p[P::contrastColourId].withAlpha ((juce::uint8) 0x80);
    const auto tick = p[P::contrastColourId].withRotatedHue (0.15f).withAlpha ((juce::uint8) 0x80);
    EXPECT_TRUE (coloursNear (pixelAt (renderComponent (highlighted), 150, 4), highlight, 2));
    EXPECT_TRUE (coloursNear (pixelAt (renderComponent (both), 150, 4), highlight.overlaidWith (tick), 3))
        << hex (pixelAt (renderComponent (both), 150, 4));
}

TEST (ComboBoxes, TheTextComboHandsItsColoursToItsParts)
{
    ScopedDefaultSkin skin;
    BV_ComboBox box ("packs");
    // The name is fixed and does not follow the constructor's argument.
    EXPECT_EQ (box.getName(), "LT combobox");
    // Without children the loop below would pass without checking anything.
    ASSERT_GT (box.getNumChildComponents(), 0);

    box.setColour (juce::ComboBox::textColourId, juce::Colour (0xffa03020));
    box.setColour (P::textColourId, juce::Colour (0xff102030));
    for (auto* child : box.getChildren())
    {
        EXPECT_EQ (hex (child->findColour (juce::ComboBox::textColourId)), "ffa03020");
        EXPECT_EQ (hex (child->findColour (P::textColourId)), "ff102030");
    }
}

// The pop-up is a real menu window, driven with the pointer. An open menu
// closes once its process loses the keyboard focus, which other test
// processes' new windows take on a shared X server: this runs on a server of
// its own (ctest "FocusTestsOnOwnDisplay").
TEST (ComboBoxesOnOwnDisplay, ChoosingFromTheIconPopUpSetsTheIndexAndSendsOneChange)
{
    if (! hasOwnDisplay())
        GTEST_SKIP() << "runs on a display of its own (ctest FocusTestsOnOwnDisplay)";

    DesktopInput mouse;
    ASSERT_TRUE (hasDisplay() && mouse.isAvailable());

    ScopedDefaultSkin skin;
    juce::Component window;
    BV_IconComboBox box ("type");
    addFilterIcons (box, *skin);
    // Starts at 0 so that the first choice of row 2 is a real change.
    box.setSelectedIndex (0);
    window.addAndMakeVisible (box);
    box.setBounds (20, 20, 80, 40);
    window.setSize (300, 300);
    const TestWindow shown (window, { 200, 200 });

    ChangeCounter changes;
    box.addChangeListener (&changes);

    // Opens the pop-up, clicks the given row and waits until the menu has closed. The last short
    // pump lets the change notification arrive. A failed assertion in here leaves only the lambda,
    // so the expectations after the call still run.
    const auto choose = [&] (int row)
    {
        mouse.click (box.getScreenBounds().getCentre());
        ASSERT_TRUE (pumpMessagesUntil ([] { return openMenuRows().size() == 4; }, 20000));
        const auto rows = openMenuRows();
        EXPECT_GE (rows.getFirst()->getWidth(), box.getWidth());
        EXPECT_EQ (rows.getFirst()->getHeight(), CustomMenuItem::idealHeight);
        pumpMessages (300); // a menu ignores a release in its first 250 ms
        if (row == 2)
            saveSnapshot (renderComponent (*rows.getFirst()->getTopLevelComponent()), "icon-chooser-popup");
        mouse.click (rows[row]->getScreenBounds().getCentre());
        pumpMessagesUntil ([] { return openMenuRows().isEmpty(); }, 20000);
        pumpMessages (30);
    };

    choose (2);
    EXPECT_EQ (box.getSelectedIndex(), 2);
    EXPECT_EQ (changes.count, 1);

    choose (2);
    EXPECT_EQ (box.getSelectedIndex(), 2);
    EXPECT_EQ (changes.count, 1) << "the selected item again sends nothing";

    // Dismissed with a click beside the menu: nothing changes.
    mouse.click (box.getScreenBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([] { return openMenuRows().size() == 4; }, 20000));
    pumpMessages (300);
    // Lands 10 pixels inside the window's corner, far from the box, which takes up 20 to 100
    // across and 20 to 60 down.
    mouse.click (window.getScreenBounds().getBottomRight() - juce::Point<int> (10, 10));
    pumpMessagesUntil ([] { return openMenuRows().isEmpty(); }, 20000);
    pumpMessages (30);
    EXPECT_EQ (box.getSelectedIndex(), 2);
    EXPECT_EQ (changes.count, 1);

    // The counter is declared after the box and so is destroyed before it. The box must not keep a
    // pointer to it.
    box.removeChangeListener (&changes);
}

// At the size a menu gives them, rows show their whole text and keep a
// padding between its end and the menu's border.
TEST (ComboBoxes, MenuRowsShowTheirWholeTextWithAPaddingAtTheEnd)
{
    ScopedDefaultSkin skin;
    constexpr float scale = 2.0f;

    for (const auto* text : { "My Account", "Change Colors", "Automation", "Get Updates" })
    {
        CustomMenuItem row (skin->getIcon (SkinIcons::colourSquare), text, false);
        int w = 0, h = 0;
        row.getIdealSize (w, h);
        row.setSize (w, h);

        const GlyphProbe probe (row, scale);
        // Spaces draw no glyph, so "My Account" must give 9. A shortened text would give another
        // number.
        EXPECT_EQ (probe.getGlyphs().size(), (size_t) juce::String (text).removeCharacters (" ").length()) << text << ": no ellipsis";
        // Glyph boxes are measured in scaled pixels, so the limit in row units is multiplied by
        // the scale as well.
        for (const auto& glyph : probe.getGlyphs())
            EXPECT_LE ((float) glyph.box.getRight(), (float) (w - CustomMenuItem::textPadding) * scale) << text << ": " << GlyphProbe::describe (glyph);
    }
}
