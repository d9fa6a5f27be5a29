#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The text a component draws, glyph by glyph, as a reader sees it: the
    component is painted twice at a scale through a software context that
    notes every glyph (where it lands and how high its font is), once with the
    glyphs and once without them. Each glyph's ink is then compared with what
    lies directly behind it, pixel by pixel. */
class GlyphProbe
{
public:
    struct Glyph
    {
        juce::Rectangle<int> box;  // in the scaled image
        float fontHeight = 0.0f;   // at 1x
        double contrast = 1.0;     // the best ratio of ink to what is behind it, within the box
        juce::Colour ink, behind;  // the pixels that give that ratio
    };

    /** Paints the component over the backdrop (what shows where it paints nothing). */
    GlyphProbe (juce::Component&, float scale, juce::Colour backdrop = juce::Colours::black);

    const std::vector<Glyph>& getGlyphs() const noexcept { return glyphs; }
    const juce::Image& getImage() const noexcept { return withText; }
    const juce::Image& getImageWithoutText() const noexcept { return withoutText; }

    /** A readable line for a failure message. */
    static std::string describe (const Glyph&);

private:
    std::vector<Glyph> glyphs;
    juce::Image withText, withoutText;
};

/** The best contrast within an area of an image between any pixel and the
    area's most common colour (its background): how well a picture drawn
    there (an icon, a stroke) stands out. Pixels are taken over opaque black. */
double strongestContrastIn (const juce::Image&, juce::Rectangle<int> area);
