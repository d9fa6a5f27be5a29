/*
 * Compares cached panel layers with the direct paint routines, pixel by pixel, while one widget
 * goes through a series of changes. The same layers object lives through the whole series, so
 * anything it keeps from an earlier step would show up as a difference. Its render counter tells
 * whether a paint drew a layer again or reused it.
 */
#include "editor/PaintHelpers.h"
#include "editor/PanelLayers.h"
#include "editor/SkinPalette.h"
#include "editor/StyleSheet.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    /** The largest difference in any channel between two images of one size. */
    int largestDifference (const juce::Image& a, const juce::Image& b)
    {
        int largest = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                // The 8-bit channels are promoted to int before subtraction, so a difference may
                // be negative and does not wrap around.
                for (const auto d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue(), p.getAlpha() - q.getAlpha() })
                    largest = std::max (largest, std::abs (d));
            }
        return largest;
    }
}

// The layers look as the plain routines paint them, on an opaque field as on a
// transparent one, and follow each change of size, colour or place: a stale
// layer would show the old frame. A paint that changes nothing draws no layer
// anew.
TEST (PanelLayers, BlendWhatThePlainRoutinesPaintAndRedrawOnlyWhenSizeColourOrPlaceChange)
{
    ScopedDefaultSkin skin;
    juce::Component widget;
    PanelLayers layers;

    struct Step { const char* what; std::function<void()> change; bool redraws; };
    // The steps build on one another: size, colours and position set by one remain for the next,
    // so their order matters. The second changes nothing and passes only if the first has filled
    // the layers.
    const Step steps[] = {
        { "first paint", [&] { widget.setBounds (15, 0, 313, 297); }, true },
        { "nothing changed", [] {}, false },
        { "text colour", [&] { widget.setColour (SkinPalette::textColourId, juce::Colour (0xff40c0ff)); }, true },
        { "control colour", [&] { widget.setColour (SkinPalette::controlColourId, juce::Colour (0xffc04020)); }, true },
        { "moved across the screen", [&] { widget.setTopLeftPosition (900, 400); }, true },
        { "resized", [&] { widget.setSize (153, 104); }, true },
        { "tiny", [&] { widget.setSize (12, 9); }, true },
    };

    for (const auto& step : steps)
    {
        step.change();
        const auto w = widget.getWidth(), h = widget.getHeight();
        // The opaque field comes first and takes the redraw a step may cause. The transparent one
        // then paints the same widget unchanged, so it must find the layers ready, whatever the
        // step was.
        for (const auto field : { juce::Colour (0xff202830), juce::Colours::transparentBlack })
        {
            const auto plain = renderWith (w, h, [&] (juce::Graphics& g)
            {
                g.fillAll (field);
                paintPanelBackground (g, widget);
                paintLitPanel (g, widget);
            });

            const auto rendersBefore = layers.getRenderCount();
            const auto layered = renderWith (w, h, [&] (juce::Graphics& g)
            {
                g.fillAll (field);
                layers.paintGloss (g, widget);
                layers.paintLitFrame (g, widget);
            });

            // A layer is blended as a finished image instead of shape by shape, which can round
            // differently; two levels per channel are allowed for that.
            EXPECT_LE (largestDifference (plain, layered), 2) << step.what << " on " << hex (field);
            // Two empty images would also match, so the layers must have painted something.
            EXPECT_GT (countPaintedPixels (layered), 0) << step.what;

            const auto redrew = layers.getRenderCount() != rendersBefore;
            if (field.isTransparent())
                EXPECT_FALSE (redrew) << step.what << ": the second paint reuses the layers";
            else
                EXPECT_EQ (redrew, step.redraws) << step.what;
        }
    }
}
