/*
 * Renders the shared paint routines into images and probes single pixels or counts painted ones,
 * so that geometry and colour are checked without a window. Tests that read skin colours install a
 * default skin first, because the expected colours come from its palette. The legibility tests
 * work on plain colour values and need neither skin nor component. Small tolerances absorb
 * rounding and the soft edges of antialiased shapes.
 */
#include "editor/PaintHelpers.h"
#include "editor/StyleSheet.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

TEST (SkinHelpers, ComboArrowsSitInTheSquareAtTheRightEnd)
{
    ScopedDefaultSkin skin;
    const auto text = skin->getPalette()[SkinPalette::textColourId];

    juce::Component box;
    box.setSize (100, 20);
    // The lambda reads the box at the time of the call, so the same helper serves the enabled and
    // the disabled state.
    auto draw = [&] { return renderWith (100, 20, [&] (juce::Graphics& g) { paintComboArrows (g, box); }); };

    const auto image = draw();
    // The box is 100 by 20, so the square at its right end covers x 80..99 and the marks are
    // centred on x 90.
    EXPECT_EQ (countPaintedPixels (image, { 0, 0, 80, 20 }), 0);
    EXPECT_TRUE (coloursNear (pixelAt (image, 90, 7), text, 2)) << hex (pixelAt (image, 90, 7));   // up mark, 5..9
    EXPECT_TRUE (coloursNear (pixelAt (image, 90, 12), text, 2)) << hex (pixelAt (image, 90, 12)); // down mark, 11..15
    EXPECT_EQ (pixelAt (image, 90, 10).getAlpha(), 0) << "a gap between the marks";
    EXPECT_EQ (pixelAt (image, 90, 3).getAlpha(), 0);
    EXPECT_EQ (pixelAt (image, 90, 17).getAlpha(), 0);

    box.setEnabled (false);
    // A disabled box draws its marks at 0.3 of the text colour's alpha: an opaque 255 becomes
    // about 76.
    EXPECT_NEAR ((int) pixelAt (draw(), 90, 7).getAlpha(), (int) (text.getAlpha() * 0.3f), 2);
}

TEST (SkinHelpers, ControlOutlineIsAFrameOnlyForControlsOfEightPixelsOrMore)
{
    ScopedDefaultSkin skin;

    juce::Component control;
    auto draw = [&] (int w, int h) { control.setSize (w, h); return renderWith (w, h, [&] (juce::Graphics& g) { paintControlBackground (g, control); }); };

    // One short side is enough to suppress the frame, so the limit of eight is tried on the height
    // and on the width separately.
    EXPECT_EQ (countPaintedPixels (draw (60, 7)), 0);
    EXPECT_EQ (countPaintedPixels (draw (7, 60)), 0);

    const auto frame = draw (60, 30);
    EXPECT_GT (pixelAt (frame, 0, 15).getAlpha(), 0);
    EXPECT_GT (pixelAt (frame, 59, 15).getAlpha(), 0);
    // The rectangle leaves out a border of two pixels on each side of the 60 by 30 control: 60 - 2
    // * 2 = 56 and 30 - 2 * 2 = 26.
    EXPECT_EQ (countPaintedPixels (frame, { 2, 2, 56, 26 }), 0) << "the inside is not filled";

    // The far corner is the control colour; the near one half as bright.
    const auto control20 = skin->getPalette()[SkinPalette::controlColourId];
    EXPECT_NEAR (pixelAt (frame, 0, 0).getBrightness(), control20.getBrightness() * 0.5f, 0.05f);
}

TEST (SkinHelpers, PanelGlossRunsAlongTheTopAndLeft)
{
    ScopedDefaultSkin skin;
    juce::Component panel;
    panel.setSize (200, 120);
    const auto image = renderWith (200, 120, [&] (juce::Graphics& g) { paintPanelBackground (g, panel); });

    EXPECT_GT (pixelAt (image, 8, 8).getAlpha(), 0);
    // Two layers of alpha 0x1a (26) can add up to at most 52, so a higher value would mean a
    // stronger or an additional layer.
    EXPECT_LE (pixelAt (image, 8, 8).getAlpha(), 2 * 0x1a) << "two faint layers";
    // This area reaches the right and bottom edges (30 + 170 = 200, 30 + 90 = 120), so it also
    // proves that the gloss does not run along those sides.
    EXPECT_EQ (countPaintedPixels (image, { 30, 30, 170, 90 }), 0);
}

TEST (SkinHelpers, CapitaliseFirstLetter)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = { { "", "" }, { "a", "A" }, { "user_Name", "User_Name" }, { "Name", "Name" }, { "1st", "1st" } };

    for (const auto& c : cases)
        EXPECT_EQ (capitaliseFirstLetter (c.in), juce::String (c.out)) << c.in;
}

TEST (SkinHelpers, UserAreaFallsBackToTheTopLevelWithoutADisplay)
{
    juce::Component top, child;
    top.setBounds (0, 0, 400, 300);
    child.setBounds (10, 10, 100, 50);
    top.addAndMakeVisible (child);

    const auto area = findUserArea (child);
    ::testing::Test::RecordProperty ("display", hasDisplay() ? "yes" : "no");
    // The point is the child's centre: 10 + 100 / 2 = 60 and 10 + 50 / 2 = 35. The display lookup
    // yields a pointer that is null when there is no display, so it is dereferenced only in this
    // branch.
    if (hasDisplay())
        EXPECT_EQ (area, juce::Desktop::getInstance().getDisplays().getDisplayForPoint ({ 60, 35 })->userArea);
    else
        EXPECT_EQ (area, top.getScreenBounds());

    EXPECT_FALSE (area.isEmpty());
}

TEST (PaintHelpers, LegibleOnMovesTextAwayFromItsBackgroundOnlyWhenTooClose)
{
    struct Case { juce::uint32 text, background; bool changes; };
    const Case cases[] = {
        { 0xffffffff, 0xff101010, false },  // already far apart
        { 0xff202020, 0xffe8e0d0, false },
        { 0xffd09020, 0xff707880, true },   // accent on a mid grey strip: lightened
        { 0xffb0a040, 0xffd8d0b8, true },   // gold on beige: darkened
        { 0x80d09020, 0xff707880, true },   // alpha kept
    };

    for (const auto& c : cases)
    {
        const juce::Colour text (c.text), background (c.background);
        const auto result = legibleOn (text, background);
        EXPECT_EQ (result != text, c.changes) << hex (text);
        // The brightness gap must hold for unchanged colours too, so a false in the table also
        // claims that the pair was far enough apart from the start.
        EXPECT_GE (std::abs (result.getPerceivedBrightness() - background.getPerceivedBrightness()), 0.4f - 1.0e-3f) << hex (text);
        EXPECT_EQ (result.getAlpha(), text.getAlpha());
        // The contrast ratio is asked only of opaque text; what a translucent text looks like
        // depends on the colour under it, not on its own channels alone.
        if (text.isOpaque())
        {
            EXPECT_GE (contrastRatio (result, background), legibleContrast - 1.0e-3) << hex (text);
        }
        // The background's side of 0.5 sets the direction. The grey 0xff707880 has a perceived
        // brightness of about 0.47, so its text gets lighter; the beige 0xffd8d0b8 has about 0.82,
        // so its text gets darker.
        if (c.changes)
            EXPECT_EQ (result.getPerceivedBrightness() > text.getPerceivedBrightness(), background.getPerceivedBrightness() < 0.5f)
                << "moves away from the background: " << hex (text);
    }
}

// The charts' handle keeps its whole circle inside the chart, also at the
// ends of the ranges (a depth of 100 % puts its centre on the top edge).
TEST (PaintHelpers, TheDragHandleStaysWholeAtTheEndsOfTheRanges)
{
    ScopedDefaultSkin skin;
    juce::Component strip;
    strip.setSize (153, 104);
    const auto paintedAt = [&] (float x, float y)
    {
        return countPaintedPixels (renderWith (strip.getWidth(), strip.getHeight(), [&] (juce::Graphics& g) { paintDragHandle (g, strip, x, y); }));
    };

    // The handle in the middle is clear of the edges, so its pixel count is the reference. A
    // circle cut by an edge would lose about half of it, and one cut by a corner about three
    // quarters, far more than the tolerance of 8.
    const auto whole = paintedAt (0.5f, 0.5f);
    EXPECT_GT (whole, 60);
    const std::pair<float, float> ends[] = { { 0.5f, 1.0f }, { 0.5f, 0.0f }, { 0.0f, 0.5f }, { 1.0f, 0.5f },
                                             { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f }, { 1.0f, 0.0f } };
    for (const auto& [x, y] : ends)
        EXPECT_NEAR (paintedAt (x, y), whole, 8) << "at " << x << ", " << y;
}

TEST (PaintHelpers, LegibleOnAllReadsThroughAVeilLaidOverTextAndBackgroundAlike)
{
    // A symbol in a corner of the editor, under the highlight's veil of the
    // background colour: it stands out through the veil, not only beneath it.
    struct Case { juce::uint32 text, field, background; };
    const Case cases[] = {
        { 0xff8a8a96, 0xffeef0f4, 0xffe4e2ea }, // grey lines on a light field, light scheme
        { 0xff6a7080, 0xffc8d0dc, 0xffe8e6ee }, // on a pale button body
        { 0xff707880, 0xff202428, 0xff18181c }, // grey lines on a dark field, dark scheme
    };

    for (const auto& c : cases)
    {
        const juce::Colour text (c.text), field (c.field), veil = juce::Colour (c.background).withAlpha (highlightVeilAlpha);
        const auto result = legibleOnAll (text, { field }, veil);
        // The layers are stacked in painting order: text over field, then the veil over both. The
        // veil pulls the two colours together, so the contrast has to be measured after it is
        // applied.
        EXPECT_GE (contrastRatio (field.overlaidWith (result).overlaidWith (veil), field.overlaidWith (veil)), legibleContrast - 1.0e-3)
            << hex (text);
        EXPECT_EQ (legibleOnAll (text, { field }), legibleOnAll (text, { field }, juce::Colours::transparentBlack)) << "no veil: as before";
    }
}
