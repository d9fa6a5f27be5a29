/*
 * Derives a component's palette colours from those of its parent, tinted by its place on the
 * screen. shiftColours first turns the distance from the display's centre into hueOffset, then
 * passes each listed colour through shiftColour and sets the result on the component. shiftColour
 * reads the stored offset, so that order matters.
 */
#include "editor/ColorShiftingComponent.h"

#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"

#include <cmath>

namespace
{
    constexpr double hueTurnAcrossDisplay = 0.15;
}

const std::array<int, 13> ColorShiftingComponent::shiftedColourIds {
    SkinPalette::textColourId, SkinPalette::raisedColourId, SkinPalette::controlColourId,
    SkinPalette::backgroundColourId, SkinPalette::contrastColourId, SkinPalette::accentColourId,
    SkinPalette::accentShadeColourId, SkinPalette::accentMixColourId,
    juce::ComboBox::outlineColourId, juce::ComboBox::textColourId,
    juce::ListBox::backgroundColourId, juce::ListBox::outlineColourId, juce::ListBox::textColourId
};

ColorShiftingComponent::ColorShiftingComponent() = default;
ColorShiftingComponent::~ColorShiftingComponent() = default;

// Repaints nothing and leaves hueOffset as it was: a new base offset shows after the next
// shiftColours.
void ColorShiftingComponent::setShiftAmounts (float newBaseHueOffset, float newSaturationFactor) noexcept
{
    baseHueOffset = newBaseHueOffset;
    saturationFactor = newSaturationFactor;
}

juce::Colour ColorShiftingComponent::shiftColour (juce::Colour c, float extraHue, float multiplier) const noexcept
{
    const auto alpha = c.getFloatAlpha();
    float h, s, v;
    c.getHSB (h, s, v);

    // The hue may leave 0..1 here; JUCE wraps it, so 0.95 turned by 0.1 becomes 0.05.
    const juce::Colour turned (h + (extraHue + hueOffset) * multiplier, s, v, alpha);
    turned.getHSB (h, s, v);

    // With the default factors and a multiplier of 1, a saturation of 0.5 becomes 0.505 and a
    // brightness of 0.8 becomes 0.76.
    const juce::Colour saturated (h, juce::jmin (multiplier * saturationFactor * s, 1.0f), v, alpha);
    return saturated.withMultipliedBrightness (brightnessFactor);
}

double ColorShiftingComponent::hueOffsetFor (juce::Point<int> centre, juce::Rectangle<int> area, float base) noexcept
{
    if (area.getWidth() <= 0)
        return base;

    const auto areaCentre = juce::Point<int> (area.getX() + area.getWidth() / 2, area.getY() + area.getHeight() / 2);
    const auto distance = std::hypot ((float) (centre.x - areaCentre.x), (float) (centre.y - areaCentre.y));
    // In an area 1920 wide, a centre 960 away with a base of 0.02 gives 960 * 0.15 / 1920 + 0.02 =
    // 0.095.
    return (double) distance * hueTurnAcrossDisplay / (double) area.getWidth() + (double) base;
}

void ColorShiftingComponent::shiftColours()
{
    const auto screen = getScreenPosition();
    const juce::Point<int> centre (screen.x + getWidth() / 2, screen.y + getHeight() / 2);
    hueOffset = (float) hueOffsetFor (centre, findUserArea (*this), baseHueOffset);

    // Without a parent the component starts again from its look-and-feel,
    // never from the colours an earlier call set on it.
    const auto* parent = getParentComponent();
    for (auto id : shiftedColourIds)
        setColour (id, shiftColour (parent != nullptr ? findSkinColour (*parent, id) : findLookAndFeelColour (*this, id)));
}

void ColorShiftingComponent::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void ColorShiftingComponent::mouseExit (const juce::MouseEvent&)
{
    repaint();
}
