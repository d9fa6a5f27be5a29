#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The gloss of paintPanelBackground and the frame of paintLitPanel for a
    widget that repaints many times a second (the charts): each is drawn once
    into an image of its own and blended from there at every paint, until the
    widget's size, colours or place on the screen change. Blending copies the
    strips along the edges where the layers lie; drawing them anew would build
    their shapes and gradient tables at every paint. Where the graphics
    context scales (a desktop scale other than 1) the layers are drawn
    directly, as the plain routines do. Message thread only. */
class PanelLayers
{
public:
    /** As paintPanelBackground (g, c). */
    void paintGloss (juce::Graphics& g, juce::Component& c);

    /** As paintLitPanel (g, c) with the control colour. */
    void paintLitFrame (juce::Graphics& g, juce::Component& c);

    /** How many times a layer was drawn into its image. */
    int getRenderCount() const noexcept { return renders; }

private:
    struct Layer
    {
        juce::Image image;
        juce::Colour colour;
        float angle = 0.0f;

        bool shows (int w, int h, juce::Colour c, float a) const noexcept
        {
            return image.isValid() && image.getWidth() == w && image.getHeight() == h && colour == c && angle == a;
        }
    };

    Layer gloss, lit;
    int renders = 0;

    /** Draws the layer's image, redrawn first by draw when it is stale, within the strips given. */
    void blend (juce::Graphics& g, Layer& layer, int w, int h, juce::Colour colour, float angle,
                const juce::RectangleList<int>& strips, const std::function<void (juce::Graphics&)>& draw);
};
