/*
 * Pins down the looks of the skin's icons by reading back paths, colours and stroke widths and by
 * counting painted pixels. Each test builds its own StyleSheet and reaches the icons by index
 * through getIcon, which gives a reference to the skin's own icon. A later setColourScheme
 * restyles that same object, so a test that compares before and after copies the values first,
 * while the restyling test holds on to the references on purpose. Pixel counts show what geometry
 * cannot, such as an icon that has a path but paints nothing.
 */
#include "editor/StyleSheet.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    using I = SkinIcons;

    // Copies of the values that decide an icon's appearance, so they survive a restyle. The path
    // is held in its string form, which makes two shapes compare by content.
    struct Look
    {
        juce::String path;
        juce::Colour stroke, fill;
        float thickness;

        static Look of (juce::DrawablePath& icon)
        {
            return { icon.getPath().toString(), icon.getStrokeFill().colour, icon.getFill().colour,
                     icon.getStrokeType().getStrokeThickness() };
        }
    };

    // Fits the icon into the image inside a 4-pixel margin, keeping its proportions: at size 48 it
    // gets a 40 x 40 area starting at (4, 4).
    juce::Image draw (juce::DrawablePath& icon, int size = 48)
    {
        return renderWith (size, size, [&] (juce::Graphics& g)
        {
            icon.drawWithin (g, juce::Rectangle<float> (4.0f, 4.0f, (float) size - 8.0f, (float) size - 8.0f),
                             juce::RectanglePlacement::centred, 1.0f);
        });
    }
}

TEST (SkinIcons, EveryIconDrawsSomethingExceptTheEmptyAndTheUnstrokedPlus)
{
    StyleSheet skin;

    for (int i = 0; i < I::numIcons; ++i)
    {
        auto& icon = skin.getIcon (i);
        const auto painted = countPaintedPixels (draw (icon));

        if (i == I::empty)
        {
            EXPECT_TRUE (icon.getPath().isEmpty());
            EXPECT_TRUE (icon.getDrawableBounds().isEmpty());
            EXPECT_EQ (painted, 0);
        }
        else if (i == I::plus)
        {
            // A 20 x 20 box with a plus, stroke 0 and a fully transparent fill.
            EXPECT_EQ (icon.getPath().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 20.0f, 20.0f));
            EXPECT_EQ (painted, 0);
        }
        else
        {
            EXPECT_FALSE (icon.getDrawableBounds().isEmpty()) << i;
            EXPECT_GT (painted, 10) << i;
        }
    }
}

TEST (SkinIcons, ASchemeChangeRecoloursOnlyThePaletteColouredIcons)
{
    StyleSheet skin;
    // Both snapshots follow an explicit scheme, so the comparison does not depend on the colours a
    // new skin starts with.
    skin.setColourScheme (juce::Colour (0xff203040), 0.2f, 0.1f);

    std::vector<Look> before;
    for (int i = 0; i < I::numIcons; ++i)
        before.push_back (Look::of (skin.getIcon (i)));

    skin.setColourScheme (juce::Colour (0xffe0c080), 0.1f, 0.8f);

    // Colours and shapes are collected apart, so a failed set comparison shows which index changed
    // or stayed the same against expectation.
    std::set<int> recoloured, reshaped;
    for (int i = 0; i < I::numIcons; ++i)
    {
        const auto after = Look::of (skin.getIcon (i));
        if (after.stroke != before[(size_t) i].stroke || after.fill != before[(size_t) i].fill)
            recoloured.insert (i);
        if (after.path != before[(size_t) i].path)
            reshaped.insert (i);
        EXPECT_EQ (after.thickness, before[(size_t) i].thickness) << i;
    }

    EXPECT_EQ (recoloured, (std::set<int> { 9, 20, 21, 23, 26, 28, 30, 33, 35, 37, 54 }));
    EXPECT_EQ (reshaped, (std::set<int> { I::noise }));

    // They take the new palette.
    const auto& p = skin.getPalette();
    EXPECT_EQ (skin.getIcon (I::pause).getStrokeFill().colour, p[SkinPalette::textColourId]);
    EXPECT_EQ (skin.getIcon (I::share).getFill().colour, p[SkinPalette::backgroundColourId]);
    EXPECT_EQ (skin.getIcon (I::axes).getStrokeFill().colour, p[SkinPalette::controlColourId]);
    // The plus takes the accent colour for its stroke even though its zero stroke width keeps that
    // colour from showing.
    EXPECT_EQ (skin.getIcon (I::plus).getStrokeFill().colour, p[SkinPalette::accentColourId]);
    EXPECT_EQ (skin.getIcon (I::plus).getFill().colour.getAlpha(), 0);
}

TEST (SkinIcons, IconsThatOtherPartsUseKeepTheirLooks)
{
    StyleSheet skin;

    struct Case { int index; juce::uint32 stroke, fill; float thickness; };
    const Case cases[] = {
        { I::knob, 0xff808080, 0x00000000, 4.0f },       // the enable switch
        { I::lightning, 0xffadd8e6, 0x4cadd8e6, 2.0f },  // the live switch
        { I::mute, 0xffff0000, 0x00000000, 3.0f },       // the channel strip's mute
        { I::gear, 0xff808080, 0x99808080, 1.2f },
        { I::dollar, 0xff008000, 0xff008000, 0.0f },
        { I::lowPass, 0xff000000, 0xff000000, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto& icon = skin.getIcon (c.index);
        // Comparing hex strings makes a failure print readable ARGB values.
        EXPECT_EQ (hex (icon.getStrokeFill().colour), hex (juce::Colour (c.stroke))) << c.index;
        EXPECT_EQ (hex (icon.getFill().colour), hex (juce::Colour (c.fill))) << c.index;
        EXPECT_FLOAT_EQ (icon.getStrokeType().getStrokeThickness(), c.thickness) << c.index;
    }

    // The mute icon is a circle with a slash: 20 x 20 with the slash inside.
    EXPECT_EQ (skin.getIcon (I::mute).getPath().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 20.0f, 20.0f));
}

TEST (SkinIcons, SharedShapesDifferOnlyInColour)
{
    StyleSheet skin;
    const auto path = [&] (int i) { return skin.getIcon (i).getPath().toString(); };

    // A path's string lists its segments in order, so a prefix match means the "add" icon starts
    // with the whole base shape and appends to it.
    EXPECT_TRUE (path (I::searchAdd).startsWith (path (I::search)));
    EXPECT_TRUE (path (I::folderAdd).startsWith (path (I::folder)));
    EXPECT_EQ (path (I::refreshGreen), path (I::refresh));
    EXPECT_EQ (path (I::mute), path (I::forbidden));
    EXPECT_EQ (path (I::play), path (I::playOn));

    // The high-pass curve mirrors the low-pass one left to right.
    auto mirrored = skin.getIcon (I::lowPass).getPath();
    // This works on a copy, so the skin's icon stays as it is. Scaling x by -1 also moves the
    // shape across the y axis, which is why only widths and heights are compared, not positions.
    mirrored.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f));
    const auto highPass = skin.getIcon (I::highPass).getPath();
    const auto a = mirrored.getBounds(), b = highPass.getBounds();
    EXPECT_NEAR (a.getWidth(), b.getWidth(), 1e-3f);
    EXPECT_NEAR (a.getHeight(), b.getHeight(), 1e-3f);

    // Stretches the path from its own bounds onto the same 60 x 60 square, which cancels the
    // offset left by mirroring. White on a clear image makes each pixel's alpha the path's
    // coverage there.
    const auto onto = [] (const juce::Path& p, juce::Rectangle<float> from)
    {
        return renderWith (64, 64, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            g.fillPath (p, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                               .getTransformToFit (from, { 2.0f, 2.0f, 60.0f, 60.0f }));
        });
    };
    const auto ia = onto (mirrored, a), ib = onto (highPass, b);
    // Edge pixels may round differently in the mirrored shape, so a pixel counts only when its
    // alpha is off by more than 64 of 255, and up to 7 of the 4096 pixels may be.
    int differing = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (std::abs ((int) ia.getPixelAt (x, y).getAlpha() - (int) ib.getPixelAt (x, y).getAlpha()) > 64)
                ++differing;
    EXPECT_LT (differing, 8);
    // Two blank images would also match, so this makes sure that something was drawn.
    EXPECT_GT (countPaintedPixels (ib), 200);
}

TEST (SkinIcons, RestylingInPlaceKeepsWhatTheIconLeavesOpen)
{
    StyleSheet skin;
    auto& close = skin.getIcon (I::close);     // defines stroke and stroke fill, not the fill
    auto& curve = skin.getIcon (I::bandPass);  // defines only its path

    // Orange stands for settings made from outside. After the scheme change it must survive where
    // the icon's style says nothing and be replaced where the style sets a value.
    close.setFill (juce::Colours::orange);
    close.setStrokeFill (juce::Colours::orange);
    curve.setStrokeThickness (2.5f);
    curve.setStrokeFill (juce::Colours::orange);

    skin.setColourScheme (juce::Colour (0xff446688), 0.2f, 0.0f);

    EXPECT_EQ (close.getFill().colour, juce::Colours::orange);
    // The style does define this one, so the orange gives way to the new text colour.
    EXPECT_EQ (close.getStrokeFill().colour, skin.getPalette()[SkinPalette::textColourId]);
    EXPECT_FLOAT_EQ (curve.getStrokeType().getStrokeThickness(), 2.5f);
    EXPECT_EQ (curve.getStrokeFill().colour, juce::Colours::orange);
}
