/*
 * Draws widgets through the skin into images and compares chosen pixels with expected colours,
 * many of them worked out from the skin's own palette. Widgets are given no skin by hand, so the
 * scoped default has to exist before they are rendered. Menu backgrounds, slider thumbs and frames
 * are painted by calling the skin directly on an image of known size. Where blending or
 * antialiasing can shift a channel a tolerance is allowed; elsewhere the hex texts must match.
 */
#include "editor/PaintHelpers.h"
#include "editor/StyleSheet.h"
#include "support/GuiTestSupport.h"
#include "support/WidgetSheet.h"

#include <gtest/gtest.h>

namespace
{
    using P = SkinPalette;

    // A scheme whose palette colours all differ clearly from each other.
    void applyTestScheme (StyleSheet& skin)
    {
        skin.setColourScheme (juce::Colour (0xff2a4a6a), 0.25f, 0.3f);
    }

    juce::Colour at (const juce::Image& image, juce::Point<int> p) { return pixelAt (image, p.x, p.y); }

    // A macro rather than a function, so that a failure is reported at the line of the check
    // itself. The arguments are evaluated a second time for the message on failure, so keep them
    // free of side effects.
    #define EXPECT_COLOUR_NEAR(actual, expected, tolerance) \
        EXPECT_TRUE (coloursNear ((actual), (expected), (tolerance))) \
            << "got " << hex (actual) << ", expected " << hex (expected)
}

TEST (SkinWidgets, TheWidgetSheetDrawsInThePalette)
{
    // Declared before the sheet and therefore destroyed after it, so the widgets never outlive the
    // skin that draws them.
    ScopedDefaultSkin skin;
    applyTestScheme (*skin);
    const auto& p = skin->getPalette();

    WidgetSheet sheet;
    const auto image = renderComponent (sheet);
    saveSnapshot (image, "widget-sheet");

    const auto sheetColour = p[P::raisedColourId];
    ASSERT_NE (sheetColour, p[P::backgroundColourId]);
    EXPECT_EQ (hex (pixelAt (image, 300, 200)), hex (sheetColour));

    // Linear slider (JUCE's drawing in the skin's colours): thumb and value track.
    const auto& linear = sheet.linear;
    // getPositionOfValue counts from the slider's own left edge, so the slider's place on the
    // sheet is added. The second sample lies 40 pixels left of the thumb, on the track below the
    // value.
    const auto thumb = linear.getPosition() + juce::Point<int> ((int) linear.getPositionOfValue (0.5), 12);
    EXPECT_COLOUR_NEAR (at (image, thumb), p[P::backgroundColourId].withBrightness (0.8f), 2);
    EXPECT_COLOUR_NEAR (at (image, thumb - juce::Point<int> (40, 0)), p[P::backgroundColourId].withBrightness (0.66f), 2);

    // Two-value slider: the band, the range over it and an edge line.
    const auto& two = sheet.twoValue;
    // The expected colours are stacked in drawing order: the field colour at 0x80, about half,
    // over the sheet, then the text colour at the same alpha over that. Value 0.1 samples the band
    // outside the range, 0.5 lies inside it and 0.25 is its lower edge.
    const auto band = sheetColour.overlaidWith (p[P::fieldColourId].withAlpha ((juce::uint8) 0x80));
    const auto rangeY = two.getY() + 12;
    EXPECT_COLOUR_NEAR (pixelAt (image, two.getX() + (int) two.getPositionOfValue (0.1), rangeY), band, 3);
    EXPECT_COLOUR_NEAR (pixelAt (image, two.getX() + (int) two.getPositionOfValue (0.5), rangeY),
                        band.overlaidWith (p[P::textColourId].withAlpha ((juce::uint8) 0x80)), 3);
    EXPECT_COLOUR_NEAR (pixelAt (image, two.getX() + (int) two.getPositionOfValue (0.25), two.getY() + 2),
                        p[P::textColourId], 3);

    // A stock rotary slider shows no knob.
    for (int y = sheet.rotary.getY(); y < sheet.rotary.getBottom(); ++y)
        for (int x = sheet.rotary.getX(); x < sheet.rotary.getRight(); ++x)
            ASSERT_EQ (hex (pixelAt (image, x, y)), hex (sheetColour)) << x << "," << y;

    // Combo box: its fill, and the up mark of its arrows.
    const auto& combo = sheet.combo;
    EXPECT_COLOUR_NEAR (pixelAt (image, combo.getX() + 75, combo.getY() + 20),
                        sheetColour.overlaidWith (p[P::fieldColourId].withAlpha ((juce::uint8) 0xa8)), 3);
    EXPECT_COLOUR_NEAR (pixelAt (image, combo.getRight() - 12, combo.getY() + 9), p[P::textColourId], 4);

    // Text editor: its background right of the text and its outline.
    const auto& editor = sheet.editor;
    EXPECT_EQ (hex (pixelAt (image, editor.getRight() - 5, editor.getY() + 12)), hex (p[P::backgroundColourId]));
    EXPECT_EQ (hex (pixelAt (image, editor.getX(), editor.getY() + 12)), hex (p[P::controlColourId]));

    // Scroll bar: the thumb's near half.
    EXPECT_COLOUR_NEAR (pixelAt (image, sheet.scrollBar.getX() + 3, sheet.scrollBar.getY() + 30), p[P::controlColourId], 2);

    // Table header: its gradient toward the control colour and the accent sort mark.
    const auto& header = sheet.header;
    // The row is sampled at its centre: row 22 lies 22.5 pixels down a header 24 high, so the
    // control colour has a share of 22.5 / 24, about 0.94.
    EXPECT_COLOUR_NEAR (pixelAt (image, header.getX() + 100, header.getY() + 22),
                        p[P::raisedColourId].interpolatedWith (p[P::controlColourId], 22.5f / 24.0f), 4);
    EXPECT_COLOUR_NEAR (pixelAt (image, header.getX() + 101, header.getY() + 13), p[P::accentColourId], 3);

    // The button that is on is lit brighter than the one that is off.
    const auto bodyOf = [&] (const juce::Component& b) { return pixelAt (image, b.getX() + 50, b.getBottom() - 6); };
    EXPECT_GT (bodyOf (sheet.buttonOn).getBrightness(), bodyOf (sheet.buttonOff).getBrightness() + 0.05f);

    // Every icon cell shows its icon, except the empty icon and the unstroked plus.
    for (int i = 0; i < SkinIcons::numIcons; ++i)
    {
        // Any pixel that is not exactly the sheet colour counts, antialiased edges included, so
        // even a faint icon registers.
        const auto cell = sheet.getIconCell (i);
        int differing = 0;
        for (int y = cell.getY(); y < cell.getBottom(); ++y)
            for (int x = cell.getX(); x < cell.getRight(); ++x)
                differing += pixelAt (image, x, y) != sheetColour ? 1 : 0;

        if (i == SkinIcons::empty || i == SkinIcons::plus)
            EXPECT_EQ (differing, 0) << i;
        else
            EXPECT_GT (differing, 0) << i;
    }
}

TEST (SkinWidgets, ButtonBodyFollowsToggleStateAndSize)
{
    ScopedDefaultSkin skin;
    applyTestScheme (*skin);

    // Base brightness 0.6, enabled, at rest: 0.525 when off, 0.9 when on;
    // alpha 0.6 × 0.5 when off and 0.6 when on.
    struct Case { bool on; float brightness, saturation; int alpha; };
    // The alphas are those products on the scale to 255: 0.6 × 0.5 × 255 = 76.5, taken as 77, and
    // 0.6 × 255 = 153. Saturation stays at the base 0.2 when off and is tripled to 0.6 when on.
    const Case cases[] = { { false, 0.525f, 0.2f, 77 }, { true, 0.9f, 0.6f, 153 } };

    for (const auto& c : cases)
    {
        juce::TextButton button;
        button.setColour (juce::TextButton::buttonColourId, juce::Colour::fromHSV (0.6f, 0.2f, 0.6f, 1.0f));
        button.getProperties().set ("square", true);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setSize (100, 30);

        // The button has no text, so no glyph can fall on the sample.
        const auto body = pixelAt (renderComponent (button), 2, 2);
        EXPECT_NEAR (body.getBrightness(), c.brightness, 0.02f) << c.on;
        EXPECT_NEAR (body.getSaturation(), c.saturation, 0.03f) << c.on;
        EXPECT_NEAR (body.getHue(), 0.6f, 0.02f) << c.on;
        EXPECT_NEAR ((int) body.getAlpha(), c.alpha, 2) << c.on;
    }

    // Under 10 pixels there is no body; up to 11 there is no text.
    juce::TextButton tiny ("Tiny"), blank;
    tiny.setSize (100, 9);
    EXPECT_EQ (countPaintedPixels (renderComponent (tiny)), 0);

    // The button without text is the yardstick: equal counts at height 11 mean that "Tiny" added
    // nothing to the body.
    tiny.setSize (100, 11);
    blank.setSize (100, 11);
    EXPECT_EQ (countPaintedPixels (renderComponent (tiny)), countPaintedPixels (renderComponent (blank)));
    tiny.setSize (100, 14);
    blank.setSize (100, 14);
    // The threshold of 200 is well above the alpha of about 77 expected of a body at rest in the
    // cases above, so the extra pixels point to the text. The empty rectangle stands for the whole
    // image.
    EXPECT_GT (countPaintedPixels (renderComponent (tiny), {}, 200), countPaintedPixels (renderComponent (blank), {}, 200));
}

TEST (SkinWidgets, TextEditorsFillAndOutlineByState)
{
    ScopedDefaultSkin skin;
    applyTestScheme (*skin);
    const auto& p = skin->getPalette();

    juce::TextEditor editor;
    editor.setSize (150, 24);

    auto image = renderComponent (editor);
    EXPECT_EQ (hex (pixelAt (image, 75, 12)), hex (p[P::backgroundColourId]));
    EXPECT_EQ (hex (pixelAt (image, 0, 12)), hex (p[P::controlColourId]));

    // Disabling changes both colours: the fill becomes the raised colour, and the outline keeps
    // the control colour at half strength, so it is expected blended over the new fill.
    editor.setEnabled (false);
    image = renderComponent (editor);
    EXPECT_EQ (hex (pixelAt (image, 75, 12)), hex (p[P::raisedColourId]));
    EXPECT_COLOUR_NEAR (pixelAt (image, 0, 12),
                        p[P::raisedColourId].overlaidWith (p[P::controlColourId].withAlpha ((juce::uint8) 0x80)), 2);
}

TEST (SkinWidgets, PopupMenusDrawAGradientPanelAndHeaders)
{
    StyleSheet skin;
    applyTestScheme (skin);
    const auto& p = skin.getPalette();

    const int w = 160, h = 100;
    const auto menu = renderWith (w, h, [&] (juce::Graphics& g) { skin.drawPopupMenuBackground (g, w, h); });
    saveSnapshot (menu, "popup-menu-background");

    // For 160 × 100 this turns the hue by 260 × 1.1 / 15000, about 0.019 of the full circle. A
    // change of w or h therefore changes the colour expected in the far corner.
    const auto hue = (float) (w + h) * 1.1f / 15000.0f;
    EXPECT_COLOUR_NEAR (pixelAt (menu, 3, 3), p[P::raisedColourId], 4);
    EXPECT_COLOUR_NEAR (pixelAt (menu, w - 5, h - 5), p[P::backgroundColourId].darker (0.4f).withRotatedHue (hue), 6);
    EXPECT_COLOUR_NEAR (pixelAt (menu, w / 2, 0), p[P::contrastColourId], 8);
    EXPECT_EQ (pixelAt (menu, 0, 0).getAlpha(), 0) << "rounded corners";

    const juce::Rectangle<int> area (20, 40, 120, 24);
    const auto header = renderWith (w, h, [&] (juce::Graphics& g) { skin.drawPopupMenuSectionHeader (g, area, "Filters"); });
    EXPECT_EQ (hex (pixelAt (header, area.getRight() - 2, area.getY() + 1)),
               hex (p[P::raisedColourId].withRotatedHue ((float) (10 + 20) / 15000.0f)));
    EXPECT_GT (countPaintedPixels (header, area, 0), 0);
    // The header has to fill its area and paint nothing beyond it: 120 × 24 = 2880 of the image's
    // 16000 pixels.
    EXPECT_EQ (countPaintedPixels (header, {}, 0), area.getWidth() * area.getHeight());
}

TEST (SkinWidgets, PasswordLabelsMaskEverythingButThePlaceholders)
{
    struct Case { const char* name; const char* text; const char* shown; };
    // The component's name switches masking on, without regard to case, as "Password2" shows. The
    // placeholder word in the text is matched in lower case only, which is why "PASSWORD" is
    // masked. Each masked character gives one star.
    const Case cases[] = {
        { "password", "hunter2", "*******" },
        { "Password2", "abc", "***" },
        { "password", "mypassword1", "***********" },   // the word inside a password is no placeholder
        { "password", "password", "password" },
        { "password2", "password (confirm)", "password (confirm)" },
        { "password", "PASSWORD", "********" },
        { "password", "", "" },
        { "email", "password", "password" },
        { "name", "hunter2", "hunter2" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (labelTextToShow (c.name, c.text), juce::String (c.shown)) << c.name << " / " << c.text;

    // And that is what a label draws.
    ScopedDefaultSkin skin;
    const auto drawn = [] (const char* name, const char* text)
    {
        juce::Label label (name, text);
        label.setSize (160, 24);
        return renderComponent (label);
    };
    // The second label's name asks for no masking, so its 11 stars are drawn as they stand, and
    // the first label must match it pixel for pixel.
    const auto masked = drawn ("password", "mypassword1"), stars = drawn ("plain", "***********");
    // Without this, two blank images would pass the comparison.
    EXPECT_GT (countPaintedPixels (stars), 20);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ (masked.getPixelAt (x, y), stars.getPixelAt (x, y)) << x << "," << y;
}

TEST (SkinWidgets, SliderThumbStaysInsideAndResizableFramesNeedABorder)
{
    ScopedDefaultSkin scoped;
    auto& skin = *scoped;

    // A horizontal thumb at position 2 in a slider 40 high is centred at 10.
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setSize (200, 40);
    const auto thumb = renderWith (200, 40, [&] (juce::Graphics& g)
    {
        skin.drawLinearSliderThumb (g, 0, 0, 200, 40, 2.0f, 0.0f, 200.0f, juce::Slider::LinearHorizontal, slider);
    });
    EXPECT_GT (countPaintedPixels (thumb, { 0, 0, 20, 40 }), 400);
    // Columns 21 to 199 must stay clear. Column 20 is in neither rectangle, which leaves room for
    // an antialiased edge.
    EXPECT_EQ (countPaintedPixels (thumb, { 21, 0, 179, 40 }), 0);

    // A frame goes only around the content, and only with a border.
    const auto frame = [&] (int border)
    {
        return renderWith (50, 50, [&] (juce::Graphics& g) { skin.drawResizableFrame (g, 50, 50, juce::BorderSize<int> (border)); });
    };
    EXPECT_EQ (countPaintedPixels (frame (0)), 0);
    const auto framed = frame (5);
    // The line is one pixel wide and runs just outside the 40 × 40 content, so it forms a square
    // with sides of 42: 4 × 42 less the 4 corners counted twice is 4 × 41 = 164.
    EXPECT_EQ (countPaintedPixels (framed), 4 * 41);
    EXPECT_EQ (countPaintedPixels (framed, { 5, 5, 40, 40 }), 0);
}
