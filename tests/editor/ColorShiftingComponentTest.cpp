#include "editor/ColorShiftingComponent.h"
#include "editor/StyleSheet.h"
#include "editor/SkinPalette.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

// Named "Skin..." so that they run again without any display.
namespace
{
    using P = SkinPalette;

    struct ShiftCase
    {
        const char* what;
        juce::Colour in;
        float hueOffset;
    };

    float hueDistance (float a, float b)
    {
        const auto d = std::abs (a - b);
        return std::min (d, 1.0f - d);
    }
}

TEST (SkinColourShift, HueOffsetGrowsWithTheDistanceFromTheDisplayCentre)
{
    const juce::Rectangle<int> area (0, 0, 1920, 1080);

    EXPECT_FLOAT_EQ ((float) ColorShiftingComponent::hueOffsetFor ({ 960, 540 }, area, 0.02f), 0.02f);
    EXPECT_NEAR (ColorShiftingComponent::hueOffsetFor ({ 0, 0 }, area, 0.02f), 1101.45 * 0.15 / 1920.0 + 0.02, 1.0e-4);
    EXPECT_FLOAT_EQ ((float) ColorShiftingComponent::hueOffsetFor ({ 960, 540 }, area, -0.1f), -0.1f);

    // An area without width (no display known) gives the base offset, not a division by zero.
    EXPECT_FLOAT_EQ ((float) ColorShiftingComponent::hueOffsetFor ({ 300, 20 }, {}, 0.07f), 0.07f);
    EXPECT_FLOAT_EQ ((float) ColorShiftingComponent::hueOffsetFor ({ 300, 20 }, { 10, 10, 0, 500 }, 0.07f), 0.07f);
}

TEST (SkinColourShift, ShiftingTurnsTheHueAndKeepsEverythingInRange)
{
    ColorShiftingComponent c;
    EXPECT_FLOAT_EQ (c.getHueOffset(), 0.01f);
    EXPECT_FLOAT_EQ (c.getBaseHueOffset(), 0.02f);

    const ShiftCase cases[] = {
        { "grey", juce::Colour (0xff808080), 0.01f },
        { "black", juce::Colours::black, 0.01f },
        { "white", juce::Colours::white, 0.01f },
        { "saturated red", juce::Colour (0xffff0000), 0.01f },
        { "translucent blue", juce::Colour (0x40204080), 0.01f },
        { "hue near the end", juce::Colour::fromHSV (0.99f, 0.5f, 0.6f, 1.0f), 0.01f },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        const auto out = c.shiftColour (k.in);

        EXPECT_EQ (out.getAlpha(), k.in.getAlpha());
        EXPECT_LE (out.getSaturation(), 1.0f);
        EXPECT_LE (out.getBrightness(), 1.0f);
        EXPECT_NEAR (out.getBrightness(), k.in.getBrightness() * 0.95f, 0.01f);

        if (k.in.getSaturation() == 0.0f)
            EXPECT_EQ (out.getSaturation(), 0.0f);
        else
        {
            EXPECT_NEAR (out.getSaturation(), std::min (1.0f, k.in.getSaturation() * 1.01f), 0.01f);
            EXPECT_NEAR (hueDistance (out.getHue(), std::fmod (k.in.getHue() + 0.01f, 1.0f)), 0.0f, 0.005f);
        }
    }

    // The hue wraps: 0.99 turned by 0.05 is 0.04.
    c.setShiftAmounts (0.07f, 1.2f);
    EXPECT_FLOAT_EQ (c.getSaturationFactor(), 1.2f);
    const auto wrapped = c.shiftColour (juce::Colour::fromHSV (0.99f, 0.9f, 0.5f, 1.0f), 0.04f);
    EXPECT_NEAR (wrapped.getHue(), 0.04f, 0.005f);
    EXPECT_FLOAT_EQ (wrapped.getSaturation(), 1.0f);
}

TEST (SkinColourShift, ColoursDeriveFromTheParentAndCompoundAlongAChain)
{
    ScopedDefaultSkin skin;
    const auto& palette = skin->getPalette();

    juce::Component plain;
    plain.setBounds (0, 0, 400, 300);
    ColorShiftingComponent outer, inner;
    plain.addAndMakeVisible (outer);
    outer.addAndMakeVisible (inner);
    outer.setBounds (300, 0, 100, 100);
    inner.setBounds (50, 50, 50, 50);

    // A parent without colours of its own: the derivation starts from the skin.
    outer.shiftColours();
    EXPECT_EQ (hex (outer.findColour (P::accentColourId)), hex (outer.shiftColour (palette[P::accentColourId])));

    // The child derives from the parent's own (shifted) colours, so the turn adds up.
    inner.shiftColours();
    const auto fromParent = inner.shiftColour (outer.findColour (P::accentColourId));
    EXPECT_EQ (hex (inner.findColour (P::accentColourId)), hex (fromParent));
    EXPECT_NE (hex (inner.findColour (P::accentColourId)), hex (inner.shiftColour (palette[P::accentColourId])));
    EXPECT_LT (inner.findColour (P::textColourId).getBrightness(), outer.findColour (P::textColourId).getBrightness());

    // A colour set on the parent itself is what the child starts from.
    outer.setColour (juce::ListBox::textColourId, juce::Colour (0xff336699));
    inner.shiftColours();
    EXPECT_EQ (hex (inner.findColour (juce::ListBox::textColourId)), hex (inner.shiftColour (juce::Colour (0xff336699))));

    // Calling it again does not compound on the component's own colours.
    const auto once = inner.findColour (P::textColourId);
    inner.shiftColours();
    EXPECT_EQ (hex (inner.findColour (P::textColourId)), hex (once));

    // Ids outside the list keep what they inherit.
    EXPECT_FALSE (inner.isColourSpecified (P::fieldColourId));

    // Without a parent it starts from its look-and-feel, every time.
    ColorShiftingComponent alone;
    alone.setSize (0, 0);
    alone.shiftColours();
    const auto first = alone.findColour (P::textColourId);
    alone.shiftColours();
    EXPECT_EQ (hex (alone.findColour (P::textColourId)), hex (first));
    if (! hasDisplay())
    {
        EXPECT_FLOAT_EQ (alone.getHueOffset(), alone.getBaseHueOffset()); // an area without width
    }
}
