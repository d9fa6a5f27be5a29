/*
 * Tests how a seed colour, a saturation and a contrast become the skin's palette, and how that
 * palette reaches JUCE widgets. The first tests call SkinPalette::derive directly and check
 * brightness, clamps, alpha and accent without any skin. Later ones go through
 * StyleSheet::setColourScheme, which derives the palette and fills the skin's colour table, and
 * read the result with findColour. The last two make a skin the default look-and-feel, because the
 * widgets and AP_Editor::isLightTheme take their colours from there.
 */
#include "editor/AP_Editor.h"
#include "editor/SkinPalette.h"
#include "editor/StyleSheet.h"
#include "support/GuiTestSupport.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using P = SkinPalette;

    // Compares exactly, over the whole id range with both ends included, so a difference of one
    // step in one channel is enough to fail.
    bool samePalette (const SkinPalette& a, const SkinPalette& b)
    {
        for (int id = P::firstId; id <= P::lastId; ++id)
            if (a[id] != b[id])
                return false;

        return true;
    }

    // Every colour in the skin's table that the palette or JUCE's ids hold.
    std::vector<juce::Colour> colourTable (StyleSheet& skin)
    {
        // Takes only the ids from the palette's lists and looks the colours up in the skin, so the
        // table shows what the skin really holds, in a stable order that can be compared with ==.
        std::vector<juce::Colour> table;
        for (const auto& e : skin.getPalette().getPaletteColours())
            table.push_back (skin.findColour (e.id));
        for (const auto& e : skin.getPalette().getWidgetColours())
            table.push_back (skin.findColour (e.id));
        return table;
    }

    const juce::Colour sky (0xff87ceeb);
}

TEST (SkinPalette, LightAndDarkSplitAtHalfBrightness)
{
    struct Case { juce::uint32 seed; bool light; };
    const Case cases[] = {
        { 0xff800000, true },   // largest channel 128: brightness 0.502
        { 0xff7f0000, false },  // 127: brightness 0.498
        { 0xffffffff, true },
        { 0xff000000, false },
        { 0xff87ceeb, true },
    };

    for (const auto& c : cases)
    {
        const auto p = P::derive (juce::Colour (c.seed), 1.0f, 0.0f);
        const auto text = p[P::textColourId].getBrightness();
        SCOPED_TRACE (hex (juce::Colour (c.seed)));

        EXPECT_EQ (p.isLight(), c.light);
        // The theme colour must land on the same side of 0.5 as the seed, since it can be used to
        // tell light from dark.
        EXPECT_EQ (p[P::themeColourId].getBrightness() >= 0.5f, c.light);
        if (c.light)
            EXPECT_LE (text, 0.045f) << "near-black text on a light scheme";
        else
            EXPECT_GE (text, 0.79f) << "near-white text on a dark scheme";
    }
}

TEST (SkinPalette, SaturationActsWithinItsClampsAndCapsTheSurfaces)
{
    const auto seed = juce::Colour::fromHSV (0.6f, 1.0f, 0.1f, 1.0f);

    // At seed brightness 0.1 the surface cap is 0.25 - 0.2 * 0.1 = 0.23. Both 1.0 and 0.25 lie
    // above it, so the palettes must match in full.
    EXPECT_TRUE (samePalette (P::derive (seed, 1.0f, 0.0f), P::derive (seed, 0.25f, 0.0f)));
    // The lower clamp is 0.05: zero and negative saturations give the same palette as 0.05 itself.
    EXPECT_TRUE (samePalette (P::derive (seed, 0.0f, 0.0f), P::derive (seed, 0.05f, 0.0f)));
    EXPECT_TRUE (samePalette (P::derive (seed, -3.0f, 0.0f), P::derive (seed, 0.05f, 0.0f)));
    // Both values lie between the clamps, so they must differ. Without this check a palette that
    // ignored saturation would pass.
    EXPECT_FALSE (samePalette (P::derive (seed, 0.1f, 0.0f), P::derive (seed, 0.2f, 0.0f)));

    // The surface saturation L is min(0.25 - 0.2 B, clamped saturation),
    // read from the control colour (brightness B + 0.3, precise enough).
    struct Case { float seedBrightness, saturation, surface; };
    // Brightness 0.7 gives a cap of 0.25 - 0.14 = 0.11. At 0.4 the cap is 0.17, so there the
    // requested 0.05 and 0.12 come through unchanged and 0.0 rises to the lower clamp.
    const Case cases[] = {
        { 0.1f, 1.0f, 0.23f },
        { 0.05f, 1.0f, 0.23f },  // B is clamped to 0.1
        { 0.7f, 1.0f, 0.11f },
        { 0.9f, 1.0f, 0.11f },   // and to 0.7
        { 0.4f, 0.05f, 0.05f },
        { 0.4f, 0.0f, 0.05f },
        { 0.4f, 0.12f, 0.12f },
    };

    for (const auto& c : cases)
    {
        const auto p = P::derive (juce::Colour::fromHSV (0.6f, 1.0f, c.seedBrightness, 1.0f), c.saturation, 0.0f);
        // Channels have 8 bits. At control brightness 0.4 the largest channel is 102, so one step
        // moves the saturation by about 0.01, and the tolerance has to be wider than that.
        EXPECT_NEAR (p[P::controlColourId].getSaturation(), c.surface, 0.015f)
            << c.seedBrightness << " " << c.saturation;
    }
}

TEST (SkinPalette, BlackAndGreySeeds)
{
    const auto black = P::derive (juce::Colours::black, 1.0f, 0.0f);
    EXPECT_FALSE (black.isLight());
    // Black's brightness 0 is clamped to 0.1 for these surfaces, which puts the control colour at
    // 0.1 + 0.3 = 0.4. The background and theme colours below stay fully black.
    EXPECT_NEAR (black[P::raisedColourId].getBrightness(), 0.2f, 0.005f);
    EXPECT_NEAR (black[P::controlColourId].getBrightness(), 0.4f, 0.005f);
    EXPECT_EQ (black[P::backgroundColourId], juce::Colours::black);
    EXPECT_EQ (black[P::themeColourId], juce::Colours::black);

    // A grey seed has hue 0: every surface that gets saturation is tinted red.
    const auto grey = P::derive (juce::Colour (0xff808080), 1.0f, 0.0f);
    for (auto id : { P::backgroundColourId, P::raisedColourId, P::controlColourId, P::themeColourId })
    {
        const auto c = grey[id];
        // In HSV, hue 0 with some saturation puts red on top and leaves green and blue equal, so
        // the last check can be exact.
        EXPECT_GT (c.getSaturation(), 0.0f) << id;
        EXPECT_GT (c.getRed(), c.getGreen()) << id;
        EXPECT_EQ (c.getGreen(), c.getBlue()) << id;
    }
}

TEST (SkinPalette, SeedAlphaCarriesAndFixedColoursStayOpaque)
{
    const auto p = P::derive (sky.withAlpha ((juce::uint8) 0x80), 0.2f, 0.3f);

    for (auto id : { P::seedColourId, P::themeColourId, P::backgroundColourId, P::raisedColourId,
                     P::contrastColourId, P::textColourId, P::greyTextColourId, P::controlColourId,
                     P::fieldColourId, P::raisedShadowColourId })
        EXPECT_EQ (p[id].getAlpha(), 0x80) << id;

    // This colour has an alpha of its own, which the seed's 0x80 neither replaces nor scales.
    EXPECT_EQ (p[P::translucentTextColourId].getAlpha(), 0xcc);

    for (auto id : { P::redColourId, P::greenColourId, P::blueColourId, P::greyColourId, P::muteColourId,
                     P::soloColourId, P::orangeRedColourId, P::whiteColourId })
        EXPECT_EQ (p[id].getAlpha(), 0xff) << id;

    EXPECT_EQ (p[P::muteColourId], juce::Colour (0xffffff00));
    EXPECT_EQ (p[P::soloColourId], juce::Colour (0xffadd8e6));
}

TEST (SkinPalette, ContrastDrivesTheAccentSaturationWithinItsClamps)
{
    // Seed and saturation stay fixed, so any difference between two accents comes from the
    // contrast alone.
    const auto accent = [] (float contrast) { return P::derive (sky, 0.2f, contrast)[P::accentColourId]; };

    EXPECT_EQ (accent (-100.0f), accent (-1.0f)) << "accent saturation clamps at 0";
    EXPECT_EQ (accent (1.0f), accent (50.0f)) << "and at 1";
    EXPECT_NE (accent (0.0f), accent (0.5f));

    // With no saturation left the accent is a half grey mixed with gold.
    const auto halfGrey = juce::Colour::fromHSV (0.0f, 0.0f, 0.5f, 1.0f);
    // Mixing grey 128 and gold (255, 215, 0) half and half gives about (191, 171, 64). The
    // tolerance of 1 allows for rounding of 127.5 and of the mix.
    EXPECT_TRUE (coloursNear (accent (-100.0f), halfGrey.interpolatedWith (juce::Colour (0xffffd700), 0.5f), 1))
        << hex (accent (-100.0f));
}

TEST (SkinPalette, ValuesThatAreNotNumbersActAsZero)
{
    const auto nan = std::nanf ("");
    // NaN compares false with both limits, so an ordinary clamp would let it through into the
    // colour arithmetic.
    EXPECT_TRUE (samePalette (P::derive (sky, nan, nan), P::derive (sky, 0.0f, 0.0f)));

    StyleSheet skin;
    skin.setColourScheme (sky, nan, INFINITY);
    EXPECT_EQ (skin.getSaturation(), 0.0f);
    // Infinity also counts as not a number here: it becomes 0 and is not clamped to the upper
    // limit.
    EXPECT_EQ (skin.getContrast(), 0.0f);
}

TEST (SkinPalette, SchemeChangesAreIdempotent)
{
    StyleSheet skin;
    skin.setColourScheme (juce::Colour (0xff336699), 0.2f, 0.4f);
    const auto first = colourTable (skin);

    // Applying the ids again must change nothing. It would if a derived colour were computed from
    // the table's current contents.
    skin.applyColourIds();
    EXPECT_EQ (colourTable (skin), first);

    skin.setColourScheme (juce::Colour (0xff336699), 0.2f, 0.4f);
    EXPECT_EQ (colourTable (skin), first);
    EXPECT_EQ (skin.getSeedColour(), juce::Colour (0xff336699));
    EXPECT_EQ (skin.findColour (P::seedColourId), juce::Colour (0xff336699));
}

TEST (SkinPalette, ANewSkinStartsDarkWithTheDefaultSeed)
{
    StyleSheet skin;
    // Only the brightness of the sky colour is lowered. At 0.1 it is below one half, hence the
    // dark scheme.
    EXPECT_EQ (skin.getSeedColour(), sky.withBrightness (0.1f));
    EXPECT_EQ (skin.getSaturation(), 1.0f);
    EXPECT_EQ (skin.getContrast(), 0.0f);
    EXPECT_FALSE (skin.getPalette().isLight());

    // Checks both directions: each palette id in the range has a colour set, and an id that
    // isPaletteId rejects has none.
    for (int id = P::firstId; id <= P::lastId; ++id)
        EXPECT_EQ (skin.isColourSpecified (id), P::isPaletteId (id)) << id;
}

TEST (SkinPalette, JuceWidgetsReceiveThePaletteThroughTheDefaultSkin)
{
    // Comes before the widgets so that it outlives them. They have no look-and-feel of their own
    // and therefore use the default one.
    ScopedDefaultSkin skin;
    // The largest channel is 0xd8, or 216 / 255 = 0.85, so this scheme is light and the combo box
    // text below is expected at brightness 0.2.
    skin->setColourScheme (juce::Colour (0xffd8c8a0), 0.2f, 0.3f);
    const auto& p = skin->getPalette();
    const auto alpha = [] (juce::Colour c, int a) { return c.withAlpha ((juce::uint8) a); };

    juce::TextButton button;
    juce::Slider slider;
    juce::ComboBox combo;
    juce::Label label;
    juce::TextEditor editor;
    juce::ListBox list;
    juce::ScrollBar bar (true);
    juce::MidiKeyboardState keys;
    // The keyboard keeps a reference to the key state, so the state has to be declared first.
    juce::MidiKeyboardComponent keyboard (keys, juce::MidiKeyboardComponent::horizontalKeyboard);

    // The component is only the place to ask from. An id it has not set itself falls through to
    // the look-and-feel, so a button can be asked for a hyperlink or window colour.
    struct Case { juce::Component* component; int id; juce::Colour expected; };
    const Case cases[] = {
        { &button, juce::TextButton::buttonColourId, alpha (p[P::controlColourId], 0x54) },
        { &button, juce::TextButton::buttonOnColourId, alpha (p[P::controlColourId], 0xa8) },
        { &button, juce::TextButton::textColourOnId, p[P::textColourId] },
        { &slider, juce::Slider::thumbColourId, p[P::backgroundColourId].withBrightness (0.8f) },
        { &slider, juce::Slider::trackColourId, p[P::backgroundColourId].withBrightness (0.66f) },
        { &slider, juce::Slider::textBoxTextColourId, alpha (p[P::textColourId].darker (0.4f), 0xd9) },
        { &combo, juce::ComboBox::backgroundColourId, p[P::fieldColourId] },
        { &combo, juce::ComboBox::textColourId, p[P::textColourId].withBrightness (p.isLight() ? 0.2f : 0.8f) },
        { &combo, juce::ComboBox::arrowColourId, p[P::controlColourId] },
        { &combo, juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack },
        { &combo, juce::PopupMenu::highlightedBackgroundColourId, alpha (p[P::contrastColourId], 0x80) },
        { &combo, juce::PopupMenu::headerTextColourId, p[P::textColourId].brighter (0.4f) },
        { &label, juce::Label::textColourId, p[P::textColourId] },
        { &label, juce::Label::outlineColourId, juce::Colours::transparentBlack },
        { &editor, juce::TextEditor::backgroundColourId, p[P::backgroundColourId] },
        { &editor, juce::TextEditor::highlightColourId, alpha (p[P::textColourId], 0x66) },
        { &editor, juce::TextEditor::focusedOutlineColourId, p[P::contrastColourId] },
        { &list, juce::ListBox::backgroundColourId, p[P::fieldColourId] },
        { &bar, juce::ScrollBar::thumbColourId, p[P::controlColourId] },
        { &bar, juce::ScrollBar::trackColourId, juce::Colours::transparentBlack },
        { &keyboard, juce::MidiKeyboardComponent::keyDownOverlayColourId, p[P::accentColourId] },
        { &keyboard, juce::MidiKeyboardComponent::whiteNoteColourId, p[P::controlColourId].withBrightness (0.75f) },
        { &button, juce::HyperlinkButton::textColourId, p[P::hyperlinkColourId] },
        { &button, juce::ResizableWindow::backgroundColourId, p[P::controlColourId] },
    };

    for (const auto& c : cases)
        EXPECT_EQ (hex (c.component->findColour (c.id)), hex (c.expected)) << std::hex << c.id;

    // Spot checks of the derivations themselves.
    EXPECT_EQ (p[P::hyperlinkColourId], juce::Colour (0xffaaaaee).interpolatedWith (p[P::textColourId], 0.3f));
    // The factor is 1 / 1.4, and the cast drops the fraction: a red of 200 would give 142.86 and
    // be stored as 142.
    EXPECT_EQ (p[P::raisedShadowColourId].getRed(), (juce::uint8) (p[P::raisedColourId].getRed() * 0.71428573f));
}

TEST (SkinPalette, TheEditorCallsTheSchemeLightByTheThemeColour)
{
    {
        // The inner scope ends this skin's life before the next part swaps the default
        // look-and-feel.
        ScopedDefaultSkin skin;
        // These two greys are one step apart across the border: 128 / 255 = 0.502 is light, 127 /
        // 255 = 0.498 is dark.
        skin->setColourScheme (juce::Colour (0xff808080), 0.2f, 0.0f);
        EXPECT_TRUE (AP_Editor::isLightTheme());
        skin->setColourScheme (juce::Colour (0xff7f7f7f), 0.2f, 0.0f);
        EXPECT_FALSE (AP_Editor::isLightTheme());
    }

    // A look-and-feel without the palette reads as dark, without asserting.
    auto* previous = &juce::LookAndFeel::getDefaultLookAndFeel();
    juce::LookAndFeel_V4 plain;
    juce::LookAndFeel::setDefaultLookAndFeel (&plain);
    EXPECT_FALSE (AP_Editor::isLightTheme());
    // The default must be put back before the local look-and-feel is destroyed, or it would point
    // to a dead object. EXPECT does not leave the test on failure, so this line is still reached.
    juce::LookAndFeel::setDefaultLookAndFeel (previous);
}
