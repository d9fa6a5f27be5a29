#include "editor/BarHighlight.h"

#include <gtest/gtest.h>

namespace
{
    /** An opaque picture with something in every pixel, as widgets leave it. */
    juce::Image widgets (int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colours::darkgreen, 0.0f, 0.0f, juce::Colours::orange, (float) w, (float) h, false));
        g.fillAll();
        g.setColour (juce::Colours::black);
        g.fillEllipse (10.0f, 10.0f, 60.0f, 40.0f);
        return image;
    }

    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    }
}

// Blended from its image, piece by piece as widgets repaint, the highlight
// leaves the same pixels as filling it at once; the image is drawn again
// only when the size, the place on the screen or the colour changed.
TEST (BarHighlight, PiecesBlendedFromTheImageMatchTheDirectFillAndTheImageIsDrawnOncePerChange)
{
    BarHighlight highlight;
    struct Case { const char* what; int w, h; juce::Point<float> v; juce::Colour background; int imagesDrawn; };
    for (const auto& c : { Case { "first paint", 300, 200, { 400.0f, 300.0f }, juce::Colour (0xff202428), 1 },
                           Case { "nothing changed", 300, 200, { 400.0f, 300.0f }, juce::Colour (0xff202428), 1 },
                           Case { "window moved", 300, 200, { 380.0f, 310.0f }, juce::Colour (0xff202428), 2 },
                           Case { "colour changed", 300, 200, { 380.0f, 310.0f }, juce::Colour (0xff402010), 3 },
                           Case { "resized", 360, 240, { 380.0f, 310.0f }, juce::Colour (0xff402010), 4 } })
    {
        const juce::Rectangle<int> area (c.w, c.h);
        auto direct = widgets (c.w, c.h);
        {
            juce::Graphics g (direct);
            BarHighlight::fill (g, area, c.v, c.background);
        }

        auto pieces = widgets (c.w, c.h);
        for (const auto& clip : { juce::Rectangle<int> (0, 0, c.w, 20), juce::Rectangle<int> (15, 25, 125, 150),
                                  juce::Rectangle<int> (140, 25, c.w - 140, c.h - 25), juce::Rectangle<int> (0, 25, 15, c.h - 25),
                                  juce::Rectangle<int> (0, 20, c.w, 5), juce::Rectangle<int> (15, 175, 125, c.h - 175) })
        {
            juce::Graphics g (pieces);
            g.reduceClipRegion (clip);
            g.setColour (juce::Colours::black.withAlpha (0.75f)); // a translucent fill left by the caller
            highlight.paint (g, area, c.v, c.background);
        }

        EXPECT_EQ (differingPixels (direct, pieces), 0) << c.what;
        EXPECT_EQ (highlight.getImagesDrawn(), c.imagesDrawn) << c.what;
    }
}

// At another scale the highlight is filled at the device's resolution, as before.
TEST (BarHighlight, AtAnotherScaleItIsFilledDirectly)
{
    BarHighlight highlight;
    const juce::Rectangle<int> area (150, 100);
    auto direct = widgets (300, 200), scaled = widgets (300, 200);
    {
        juce::Graphics g (direct);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        BarHighlight::fill (g, area, { 200.0f, 100.0f }, juce::Colours::darkgrey);
    }
    {
        juce::Graphics g (scaled);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        highlight.paint (g, area, { 200.0f, 100.0f }, juce::Colours::darkgrey);
    }

    EXPECT_EQ (differingPixels (direct, scaled), 0);
    EXPECT_EQ (highlight.getImagesDrawn(), 0);
}
