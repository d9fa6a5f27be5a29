/*
 * Measures how well painted text stands out by painting a component twice into software images,
 * once with its glyphs and once without. The pass without glyphs notes where each would have
 * landed; the constructor then compares both images inside each box to find the ink, the colour
 * behind it and their contrast. The component must paint the same both times, since any difference
 * is taken for text. A separate function estimates contrast from a finished image alone, where no
 * glyph positions are known.
 */
#include "support/GlyphProbe.h"

#include "editor/PaintHelpers.h"

#include <cmath>
#include <map>
#include <sstream>

namespace
{
    using Noted = std::vector<GlyphProbe::Glyph>;

    /** A software context that notes where each glyph lands, and draws the
        glyphs or leaves them out. Glyphs drawn into a transparency layer are
        not noted: their coordinates are the layer's. */
    class NotingContext : public juce::LowLevelGraphicsSoftwareRenderer
    {
    public:
        // Keeps a reference to the list, which must outlive the context.
        NotingContext (const juce::Image& image, bool drawText, Noted& noted)
            : juce::LowLevelGraphicsSoftwareRenderer (image), drawsText (drawText), glyphs (noted) {}

        // Counted and not just flagged, because layers can nest; noting resumes only when the
        // outermost one has ended.
        void beginTransparencyLayer (float opacity) override
        {
            ++layers;
            juce::LowLevelGraphicsSoftwareRenderer::beginTransparencyLayer (opacity);
        }

        void endTransparencyLayer() override
        {
            --layers;
            juce::LowLevelGraphicsSoftwareRenderer::endTransparencyLayer();
        }

        void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
        {
            // A context either draws glyphs or notes them, so the pass with text adds nothing to
            // its list.
            if (drawsText)
            {
                juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
                return;
            }

            if (layers > 0 || stack->clip == nullptr)
                return;

            const auto& font = stack->font;
            juce::Path outline;
            if (auto typeface = font.getTypefacePtr())
                typeface->getOutlineForGlyph (glyphNumber, outline);
            if (outline.isEmpty())
                return;

            const auto device = stack->transform.getTransform();
            // Typeface outlines have a height of 1, so they are scaled to the font size first,
            // then placed by the glyph's own transform and last by the context's. Another order
            // would scale the positions too.
            const auto full = juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight())
                                  .followedBy (t)
                                  .followedBy (device);
            const auto whole = outline.getBoundsTransformed (full).getSmallestIntegerContainer();
            // Cutting the box to the clip leaves out hidden parts and keeps later pixel reads
            // inside the image.
            const auto box = whole.getIntersection (stack->clip->getClipBounds());
            if (box.isEmpty())
                return;

            // A glyph split between two colours (a caption half on a bar) is
            // checked part by part; a part one pixel thin is only the edge the
            // clip cuts off, blended with what is behind it, and not a stroke.
            if (box != whole && juce::jmin (box.getWidth(), box.getHeight()) <= 1)
                return;

            GlyphProbe::Glyph g;
            g.box = box;
            // The root of the determinant is the mean scale of the transform: at scale 2 it is the
            // root of 4, so a height of 12 is noted as 24 device pixels.
            g.fontHeight = font.getHeight() * std::sqrt (std::abs (device.getDeterminant()));
            glyphs.push_back (g);
        }

    private:
        bool drawsText;
        Noted& glyphs;
        int layers = 0;
    };

    // The backdrop is filled before the scale is added, so it covers the image whatever the
    // rounding. The true passed to paintEntireComponent() ignores the component's own alpha.
    juce::Image paintThrough (juce::Component& c, float scale, juce::Colour backdrop, bool drawText, Noted& noted)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                           juce::roundToInt ((float) c.getHeight() * scale), true, juce::SoftwareImageType());
        NotingContext context (image, drawText, noted);
        juce::Graphics g (context);
        g.fillAll (backdrop);
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paintEntireComponent (g, true);
        return image;
    }

    // Flattens a translucent pixel to an opaque one, so that contrast is measured between solid
    // colours.
    juce::Colour overBlack (juce::Colour c) { return juce::Colours::black.overlaidWith (c); }
}

GlyphProbe::GlyphProbe (juce::Component& c, float scale, juce::Colour backdrop)
{
    Noted ignored;
    withText = paintThrough (c, scale, backdrop, true, ignored);
    withoutText = paintThrough (c, scale, backdrop, false, glyphs);

    for (auto& g : glyphs)
    {
        // Returns from device pixels to the component's units, so heights compare across scales.
        g.fontHeight /= scale;
        for (int y = g.box.getY(); y < g.box.getBottom(); ++y)
        {
            for (int x = g.box.getX(); x < g.box.getRight(); ++x)
            {
                const auto ink = overBlack (withText.getPixelAt (x, y)), behind = overBlack (withoutText.getPixelAt (x, y));
                // The strongest pixel stands for the glyph, as antialiased edges mix the ink with
                // what is behind it and would understate the contrast.
                if (const auto ratio = contrastRatio (ink, behind); ratio > g.contrast)
                {
                    g.contrast = ratio;
                    g.ink = ink;
                    g.behind = behind;
                }
            }
        }
    }
}

std::string GlyphProbe::describe (const Glyph& g)
{
    std::ostringstream out;
    out << "glyph at " << g.box.toString() << " height " << g.fontHeight << " contrast " << g.contrast
        << " (" << g.ink.toDisplayString (false) << " on " << g.behind.toDisplayString (false) << ")";
    return out.str();
}

// Takes the most frequent colour as the background and returns the highest contrast of any other
// against it. With 90 white, 8 grey and 2 black pixels, white is the background and grey and black
// are compared with it. An area outside the image gives 1.0, no contrast.
double strongestContrastIn (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());

    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[overBlack (image.getPixelAt (x, y)).getARGB()];
    if (counts.empty())
        return 1.0;

    auto background = counts.begin();
    // The strict comparison settles a tie in favour of the lower ARGB value, since the map is
    // sorted by it, so the result is repeatable.
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > background->second)
            background = it;

    double best = 1.0;
    for (const auto& [argb, count] : counts)
        best = juce::jmax (best, contrastRatio (juce::Colour (argb), juce::Colour (background->first)));
    return best;
}
