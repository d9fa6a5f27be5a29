/*
 * Keeps the panel gloss and the lit frame as images, so that a repaint blends pixels instead of
 * filling paths with gradients. Both painters work out colour and light from the component, then
 * pass blend the strips that hold paint and a routine that can redraw the layer. Where the target
 * is scaled, or the component is empty, they paint directly instead.
 */
#include "editor/PanelLayers.h"

#include "editor/PaintHelpers.h"

#include <cmath>

namespace
{
    /** The gloss lies within 18 units of the top and left edges, and in the
        corner between them up to a third of the size. */
    constexpr int glossBand = 18, margin = 2;

    bool drawsOneToOne (juce::Graphics& g)
    {
        // The images have one pixel per unit, so at another scale they would be resampled and
        // blur.
        return g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
    }
}

void PanelLayers::paintGloss (juce::Graphics& g, juce::Component& c)
{
    const auto w = c.getWidth(), h = c.getHeight();
    const auto colour = panelGlossColour (c);
    if (! drawsOneToOne (g) || w <= 0 || h <= 0)
    {
        paintPanelGloss (g, w, h, colour);
        return;
    }

    const auto band = glossBand + margin;
    juce::RectangleList<int> strips;
    // The strips must cover whatever the gloss paints, as the rest of the image is clipped away.
    // At 300 by 150 the corner strip is 102 by 52.
    strips.add ({ 0, 0, w, band });
    strips.add ({ 0, 0, band, h });
    strips.add ({ 0, 0, w / 3 + margin, h / 3 + margin });
    // The gloss does not depend on the light, so a constant angle keeps it from causing a redraw.
    blend (g, gloss, w, h, colour, 0.0f, strips, [w, h, colour] (juce::Graphics& ig) { paintPanelGloss (ig, w, h, colour); });
}

void PanelLayers::paintLitFrame (juce::Graphics& g, juce::Component& c)
{
    const auto w = c.getWidth(), h = c.getHeight();
    const auto base = litPanelBaseColour (c);
    const auto angle = litPanelLightAngle (c);
    if (! drawsOneToOne (g) || w <= 0 || h <= 0)
    {
        ::paintLitFrame (g, w, h, base, angle);
        return;
    }

    // Rounded up with a pixel to spare: a thickness of 4 gives strips of 5, and 5.32 gives 7.
    const auto t = (int) std::ceil (litPanelThickness (w, h)) + 1;
    juce::RectangleList<int> strips;
    strips.add ({ 0, 0, w, t });
    strips.add ({ 0, h - t, w, t });
    strips.add ({ 0, 0, t, h });
    strips.add ({ w - t, 0, t, h });
    blend (g, lit, w, h, base, angle, strips, [w, h, base, angle] (juce::Graphics& ig) { ::paintLitFrame (ig, w, h, base, angle); });
}

void PanelLayers::blend (juce::Graphics& g, Layer& layer, int w, int h, juce::Colour colour, float angle,
                         const juce::RectangleList<int>& strips, const std::function<void (juce::Graphics&)>& draw)
{
    if (! layer.shows (w, h, colour, angle))
    {
        // Cleared to transparent, since the drawing covers only part of the image. Callers have
        // already ruled out sizes of 0.
        layer.image = juce::Image (juce::Image::ARGB, w, h, true);
        layer.colour = colour;
        layer.angle = angle;
        juce::Graphics ig (layer.image);
        draw (ig);
        ++renders;
    }

    const juce::Graphics::ScopedSaveState saved (g);
    // False means that nothing in the strips needs painting.
    if (g.reduceClipRegion (strips))
        g.drawImageAt (layer.image, 0, 0);
}
