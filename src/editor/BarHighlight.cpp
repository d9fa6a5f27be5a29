#include "editor/BarHighlight.h"

#include "editor/PaintHelpers.h"

namespace
{
    // The highlight darkens the bar toward its corners no further than
    // highlightVeilAlpha, through which the buttons' icons and the values
    // there stand out by 3:1.
    constexpr juce::uint8 highlightEdgeAlpha = highlightVeilAlpha;
}

void BarHighlight::fill (juce::Graphics& g, juce::Rectangle<int> area, juce::Point<float> v, juce::Colour background)
{
    const auto barCentre = area.getCentre().toFloat();
    const auto centre = barCentre + v * 0.5f;
    juce::ColourGradient highlight (juce::Colours::white.withAlpha ((juce::uint8) 0x1a), centre,
                                    background.withAlpha (highlightEdgeAlpha), centre + barCentre, true);
    highlight.addColour (0.3, background.withRotatedHue (0.25f).withAlpha ((juce::uint8) 0));
    g.setGradientFill (highlight);
    g.fillAll();
}

void BarHighlight::paint (juce::Graphics& g, juce::Rectangle<int> area, juce::Point<float> v, juce::Colour background)
{
    if (area.isEmpty())
        return;

    if (! juce::approximatelyEqual (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f) || area.getPosition() != juce::Point<int>())
    {
        fill (g, area, v, background);
        return;
    }

    if (image.isNull() || area != drawnArea || v != drawnVector || background != drawnBackground)
    {
        image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics ig (image);
        fill (ig, area, v, background);
        drawnArea = area;
        drawnVector = v;
        drawnBackground = background;
        ++imagesDrawn;
    }

    // An image is drawn at the opacity of the current colour: the caller's
    // translucent fill must not fade it.
    g.setOpacity (1.0f);
    g.drawImageAt (image, 0, 0);
}
