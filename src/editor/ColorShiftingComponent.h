#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The base of the editor's own widgets and windows.

    It carries a small set of colour-shift settings and `shiftColours`, which
    re-derives the component's own palette colours from its parent's, turning
    the hue a little further the farther the component's centre lies from the
    centre of its display's user area: nested panels drift in hue against their
    parents, and a window dragged across the screen changes its tint. Classes
    that want the drift call `shiftColours` first in their paint routine; all
    repaint when the mouse enters or leaves them, so hover effects follow.

    Message thread only. */
class ColorShiftingComponent : public juce::Component
{
public:
    ColorShiftingComponent();
    ~ColorShiftingComponent() override;

    /** Sets the hue offset of a component centred on its display and the
        saturation multiplier; nothing else. */
    void setShiftAmounts (float baseHueOffset, float saturationFactor) noexcept;

    /** The colour with its hue turned by (extraHue + hueOffset) * multiplier,
        its saturation multiplied by multiplier * saturationFactor (at most 1)
        and its brightness by brightnessFactor (at most 1); alpha kept. */
    juce::Colour shiftColour (juce::Colour, float extraHue = 0.0f, float multiplier = 1.0f) const noexcept;

    /** Recomputes hueOffset from the component's place on the screen and sets
        the shifted colours of the parent (or, for a component without parent,
        of its look-and-feel) as the component's own, for the ids in
        `shiftedColourIds`. */
    void shiftColours();

    /** The hue offset for a component centred at `centre` in a display's user
        area: 0.15 * distance from the area's centre / area width + the base
        offset; the base offset alone for an area without width. */
    static double hueOffsetFor (juce::Point<int> centre, juce::Rectangle<int> userArea, float baseHueOffset) noexcept;

    /** The colour ids that `shiftColours` derives, in the order it sets them:
        the palette's text, panel, control, background, gradient and accent
        colours, two accent shades, then the combo box's outline and text and
        the list box's background, outline and text. */
    static const std::array<int, 13> shiftedColourIds;

    float getHueOffset() const noexcept        { return hueOffset; }
    float getBaseHueOffset() const noexcept    { return baseHueOffset; }
    float getSaturationFactor() const noexcept { return saturationFactor; }
    float getBrightnessFactor() const noexcept { return brightnessFactor; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void childrenChanged() override {}

private:
    float hueOffset = 0.01f;
    float saturationFactor = 1.01f;
    float brightnessFactor = 0.95f;
    float baseHueOffset = 0.02f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorShiftingComponent)
};
