/*
 * Builds the editor's icons as vector drawables: small functions make the shapes, and build gives
 * each icon a path plus, where it defines them, a stroke width, a stroke fill and a fill. Callers
 * fetch an icon by index through operator[], which hands out a reference to the stored drawable
 * and not a copy. Since build rewrites those same drawables in place, a reference fetched earlier
 * shows the new look after a later build. Each shape has its own small coordinate space with y
 * growing downwards, and their sizes and origins differ, so users must fit an icon to its place.
 */
#include "editor/SkinIcons.h"

#include <cmath>
#include <optional>

namespace
{
    using juce::Colour;
    using juce::Path;

    constexpr float pi = juce::MathConstants<float>::pi;
    // Any negative width would serve as this mark, but 0 would not: set applies 0 as a real
    // thickness, which removes the stroke.
    constexpr float unsetStroke = -1.0f;
    const std::optional<juce::FillType> unset;

    namespace colours
    {
        const Colour transparent (0x00000000), white (0xffffffff), grey (0xff808080), lightGrey (0xffd3d3d3),
                     gold (0xffffd700), goldenrod (0xffdaa520), darkGoldenrod (0xffb8860b),
                     lightBlue (0xffadd8e6), skyBlue (0xff87ceeb), blue (0xff0000ff), darkBlue (0xff00008b),
                     deepSkyBlue (0xff00bfff), red (0xffff0000), darkRed (0xff8b0000), brightRed (0xffaa0000),
                     green (0xff008000), darkGreen (0xff006400), lightGreen (0xff90ee90),
                     yellowGreen (0xff9acd32), lemonChiffon (0xfffffacd), salmon (0xfffa8072),
                     beige (0xfff5f5dc), orange (0xffffa500);
    }

    // The cast keeps only the low eight bits, so a must lie in 0 to 255: 0x80 gives about half
    // opacity, while 256 would wrap to 0 and make the colour invisible.
    Colour alpha (Colour c, int a) { return c.withAlpha ((juce::uint8) a); }

    /** Line segments added as filled bands of one thickness. */
    void segs (Path& p, float thickness, std::initializer_list<juce::Line<float>> lines)
    {
        // Each band is a closed outline of its own, so an icon's stroke runs round it and adds to
        // its width: a band of 1 under a stroke of 4 looks 1 + 4 = 5 wide.
        for (const auto& line : lines)
            p.addLineSegment (line, thickness);
    }

    // Adds one subpath through the points in order. The list must hold at least one point, because
    // the first is read before the end is tested. Repeating the first point at the end brings the
    // line back but leaves the subpath open; only close makes a stroke join that corner.
    void polyline (Path& p, std::initializer_list<juce::Point<float>> points, bool close = false)
    {
        auto it = points.begin();
        p.startNewSubPath (*it);
        while (++it != points.end())
            p.lineTo (*it);
        if (close)
            p.closeSubPath();
    }

    //==============================================================================
    // Shapes that several icons share.
    Path knobShape()
    {
        Path p;
        p.addEllipse (0, 0, 20, 20);
        segs (p, 1, { { 10, -1, 10, 8 } });
        return p;
    }

    Path playShape()
    {
        Path p;
        p.addTriangle (0, 0, 0, 40, 35, 20);
        return p;
    }

    Path folderShape()
    {
        Path p;
        polyline (p, { { 0, 3 }, { 3, 0 }, { 8, 0 }, { 11, 3 }, { 20, 3 }, { 20, 20 }, { 0, 20 }, { 0, 3 } }, true);
        return p;
    }

    // The triangles sit on the circle's right and left edges. The right one points down and the
    // left one up, so both show a clockwise turn.
    Path refreshShape()
    {
        Path p;
        p.addEllipse (0, 0, 20, 20);
        p.addTriangle (17, 10, 23, 10, 20, 14);
        p.addTriangle (-3, 10, 3, 10, 0, 6);
        return p;
    }

    Path targetShape()
    {
        Path p;
        p.addEllipse (8.5f, 8.5f, 2, 2);
        p.addEllipse (7.5f, 7.5f, 3, 3);
        p.addEllipse (6, 6, 6, 6);
        p.addEllipse (3, 3, 12, 12);
        return p;
    }

    Path forbiddenShape()
    {
        Path p;
        p.addEllipse (0, 0, 20, 20);
        segs (p, 1, { { 5, 15, 15, 5 } });
        return p;
    }

    Path axesShape()
    {
        Path p;
        segs (p, 1, { { 0, 0, 0, 20 }, { 0, 20, 20, 20 }, { 0, 0, 20, 20 } });
        return p;
    }

    Path fastForwardShape()
    {
        Path p;
        segs (p, 1, { { 10, 0, 20, 10 }, { 20, 10, 10, 20 }, { 2, 0, 12, 10 }, { 12, 10, 2, 20 } });
        return p;
    }

    Path rewindShape()
    {
        Path p;
        segs (p, 1, { { 10, 0, 0, 10 }, { 0, 10, 10, 20 }, { 17, 0, 7, 10 }, { 7, 10, 17, 20 } });
        return p;
    }

    Path listShape()
    {
        Path p;
        for (float y : { 0.0f, 10.0f, 20.0f })
        {
            segs (p, 2, { { 0, y, 1, y }, { 10, y, 25, y } });
        }
        return p;
    }

    // Of the two cards behind, only the top and right edges are drawn, each card 5 further right
    // and 5 higher. Whole squares would show through the translucent fill that build gives this
    // shape.
    Path cardsShape()
    {
        Path p;
        p.addRectangle (0, 10, 20, 20);
        segs (p, 1, { { 5, 5, 25, 5 }, { 25, 5, 25, 25 }, { 10, 0, 30, 0 }, { 30, 0, 30, 20 } });
        return p;
    }

    Path arrowUpShape()
    {
        Path p;
        segs (p, 1, { { 10, 20, 10, 5 } });
        polyline (p, { { 10, 0 }, { 13.5f, 6 }, { 6.5f, 6 } }, true);
        return p;
    }

    Path arrowDownShape()
    {
        Path p;
        segs (p, 1, { { 10, 0, 10, 15 } });
        p.addTriangle (10, 20, 13.5f, 15, 6.5f, 15);
        return p;
    }

    Path homeShape()
    {
        Path p;
        polyline (p, { { 10, 0 }, { 4, 6 }, { 5, 6 }, { 5, 15 }, { 15, 15 }, { 15, 6 }, { 16, 6 }, { 10, 0 } });
        return p;
    }

    // The handle starts at (8, 8), about 4.2 from the centre at (5, 5) and so just inside the rim
    // of radius 5, which leaves no gap between the two.
    Path searchShape()
    {
        Path p;
        p.addEllipse (0, 0, 10, 10);
        polyline (p, { { 8, 8 }, { 15, 15 } });
        return p;
    }

    // The text's baseline is at y = 0, so a glyph standing on it has negative y coordinates,
    // unlike most shapes here.
    Path glyphShape (juce::Typeface::Ptr typeface, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (juce::Font (typeface).withHeight (25.0f), text, 0.0f, 0.0f);
        Path p;
        glyphs.createPath (p);
        return p;
    }

    // Joins 40 random heights into a jagged line, so the outline differs at every call. It starts
    // and ends at height 0 before the scaling.
    Path noiseShape()
    {
        auto& random = juce::Random::getSystemRandom();
        Path p;
        p.startNewSubPath (0, 0);
        for (int j = 0; j < 40; ++j)
            p.lineTo ((float) j, random.nextFloat() * 200.0f - 100.0f);
        p.lineTo (41, 0);
        // False lets width and height scale separately: x runs from 0 to 41 and grows about 4.9
        // times, while the random heights, whatever their extremes, are stretched to fill exactly
        // 100.
        p.scaleToFit (0, 0, 200, 100, false);
        return p;
    }

    Path sineShape()
    {
        Path p;
        p.startNewSubPath (0, 0);
        // The angle grows by 0.11 pi a step and reaches 19 * 0.11 = 2.09 pi at the last point, a
        // little more than one full period.
        for (int i = 0; i < 20; ++i)
            p.lineTo ((float) i, std::sin ((float) i * 2.2f * pi / 20.0f) * 10.0f);
        return p;
    }

    // Ten arcs of 36 degrees alternate between radius 10 and radius 7, which makes five teeth.
    // Angles run clockwise from the top, so the start point (10, 0) is where the first outer arc
    // begins.
    Path gearShape()
    {
        Path p;
        p.startNewSubPath (10, 0);
        for (int k = 0; k < 10; ++k)
        {
            const auto r = k % 2 == 0 ? 10.0f : 7.0f;
            const auto from = (float) (k * 0.1 * juce::MathConstants<double>::twoPi);
            const auto to = (float) ((k + 1) * 0.1 * juce::MathConstants<double>::twoPi);
            // Without a new subpath, each arc is joined to the end of the one before by a straight
            // line. As the radius changes between them, that line forms the side of a tooth.
            p.addArc (10.0f - r, 10.0f - r, 2.0f * r, 2.0f * r, from, to);
        }
        p.closeSubPath();
        p.addEllipse (7.5f, 7.5f, 5, 5);
        return p;
    }

    // Smaller y is higher: the curve runs level at 7, rises to a peak at 0, then falls to 30 and
    // stays there.
    Path lowPassShape()
    {
        Path p;
        p.startNewSubPath (0, 7);
        p.cubicTo (7.5f, 7, 10, 0, 12.5f, 0);
        p.cubicTo (15, 0, 18, 30, 20, 30);
        p.lineTo (30, 30);
        return p;
    }

    Path bandShape()
    {
        Path p;
        p.startNewSubPath (0, 10);
        p.lineTo (5, 10);
        p.cubicTo (10, 10, 15, 0, 20, 0);
        p.cubicTo (25, 0, 30, 10, 35, 10);
        p.lineTo (40, 10);
        return p;
    }

    Path stepDownShape()
    {
        Path p;
        p.startNewSubPath (0, 0);
        p.lineTo (10, 0);
        p.cubicTo (11, 0, 11, 10, 12, 10);
        p.lineTo (22, 10);
        return p;
    }

    // Works on its own copy of the path and returns it, so build can derive the mirrored curves
    // from the shared shapes in one expression.
    Path transformed (Path p, const juce::AffineTransform& t)
    {
        p.applyTransform (t);
        return p;
    }
}

//==============================================================================
SkinIcons::SkinIcons() = default;
SkinIcons::~SkinIcons() = default;

// Safe for no index outside 0 to numIcons - 1 in debug builds, where it asserts; in release builds
// such an index yields an empty icon instead of reading past the array.
juce::DrawablePath& SkinIcons::operator[] (int index) noexcept
{
    if (index >= 0 && index < numIcons)
        return icons[(size_t) index];

    jassertfalse;
    // Every bad index shares this one drawable and callers may change it through the reference, so
    // its path is emptied again at each use.
    outOfRange.setPath (Path());
    return outOfRange;
}

// May run again for another palette. Properties an icon leaves unset then keep their present
// values, including a stroke that its user has given it. The typeface serves the dollar icon
// alone.
void SkinIcons::build (const SkinPalette& palette, juce::Typeface::Ptr glyphTypeface)
{
    using namespace colours;

    // Only icons that use these four values follow the palette; the others keep the fixed colours
    // above whatever the skin.
    const auto text = palette[SkinPalette::textColourId];
    const auto background = palette[SkinPalette::backgroundColourId];
    const auto control = palette[SkinPalette::controlColourId];
    const auto accent = palette[SkinPalette::accentColourId];

    // Sets the path and what the icon defines; a stroke below 0 or an unset
    // fill leaves that property as it is.
    auto set = [this] (int index, const Path& path, float stroke,
                       std::optional<juce::FillType> strokeFill, std::optional<juce::FillType> fill)
    {
        // There is no range check here as in operator[], so pass only the named indices.
        auto& icon = icons[(size_t) index];
        icon.setPath (path);
        if (stroke >= 0.0f)
            icon.setStrokeThickness (stroke);
        if (strokeFill)
            icon.setStrokeFill (*strokeFill);
        if (fill)
            icon.setFill (*fill);
    };

    auto gradient = [] (Colour from, float x1, float y1, Colour to, float x2, float y2)
    {
        // The final false makes the gradient linear. Its end points are in the icon's path
        // coordinates, so it scales along with the shape.
        return juce::FillType (juce::ColourGradient (from, x1, y1, to, x2, y2, false));
    };

    // One scratch path serves many icons in turn. The drawable keeps its own copy, so p can be
    // reused at once, but it must be cleared or assigned first or the previous shape would stay in
    // the next icon.
    Path p;

    set (knob, knobShape(), 4, grey, transparent);
    set (knobOn, knobShape(), 4, gold, alpha (gold, 0x80));

    p.clear();
    polyline (p, { { 5, 0 }, { 0, 11 }, { 6, 11 }, { 2, 25 }, { 12, 8 }, { 8, 8 }, { 10, 0 } }, true);
    set (lightning, p, 2, lightBlue, alpha (lightBlue, 0x4c));

    p.clear();
    p.addEllipse (0, 0, 45, 45);
    // The same circle makes four icons that differ only in stroke and fill, so p is not cleared
    // until all four are set.
    set (disc, p, 6, darkRed, alpha (darkRed, 0x80));
    set (discOn, p, 6, darkRed, red);
    set (ring, p, 8, brightRed, transparent);
    set (ringOn, p, 8, red, blue);

    p.clear();
    polyline (p, { { 10, 0 }, { 0, 5 }, { 10, 10 }, { 20, 5 } }, true);
    polyline (p, { { 0, 10 }, { 10, 15 }, { 20, 10 } });
    polyline (p, { { 0, 15 }, { 10, 20 }, { 20, 15 } });
    set (layers, p, 2, darkRed, alpha (red, 0x80));

    set (play, playShape(), 3, green, darkGreen);

    p.clear();
    segs (p, 2, { { 5, 0, 5, 20 }, { 15, 0, 15, 20 } });
    // The fill is transparent, yet the bars look solid: a stroke of 5 reaches 2.5 inwards from
    // both edges of a band only 2 wide. Each bar looks 2 + 5 = 7 wide, leaving a gap of 3 between
    // them.
    set (pause, p, 5, text, transparent);

    set (playOn, playShape(), 3, green, lightGreen);
    set (playInactive, playShape(), 3, lightGrey, transparent);

    p.clear();
    p.addArrow ({ 10, 0, 10, 10 }, 2, 4, 4);
    segs (p, 2, { { 5, 12, 15, 12 } });
    set (downloadToBar, p, 1, darkGoldenrod, goldenrod);

    p.clear();
    p.addRectangle (0, 0, 16, 16);
    set (stop, p, 3, blue, darkBlue);
    set (stopOn, p, 3, skyBlue, blue);

    p = playShape();
    segs (p, 2, { { 35, 0, 35, 40 } });
    set (skipToEnd, p, 5, green, transparent);

    p.clear();
    p.addTriangle (40, 0, 40, 40, 5, 20);
    segs (p, 2, { { 0, 0, 0, 40 } });
    set (skipToStart, p, 5, green, transparent);

    p.clear();
    polyline (p, { { 0, 7 }, { 0, 10 }, { 10, 10 }, { 10, 7 } });
    p.addArrow ({ 5, 7, 5, 0 }, 1, 2, 1.5f);
    set (upload, p, 1, white, transparent);

    p.clear();
    polyline (p, { { 0, 7 }, { 0, 10 }, { 10, 10 }, { 10, 7 } });
    p.addArrow ({ 5, 0, 5, 7 }, 1, 2, 1.5f);
    set (download, p, 1, white, transparent);

    p = folderShape();
    segs (p, 1.5f, { { 5, 12, 15, 12 }, { 10, 7, 10, 17 } });
    set (folderAdd, p, 1.5f, white, transparent);

    p.clear();
    p.addEllipse (0, 10, 5, 5);
    p.addEllipse (20, 0, 5, 5);
    p.addEllipse (20, 20, 5, 5);
    polyline (p, { { 20, 2.5f }, { 2.5f, 10 }, { 20, 22.5f } });
    set (share, p, 1, text, background);

    p.clear();
    polyline (p, { { 0, 0 }, { 25, 25 } }, true);
    polyline (p, { { 0, 25 }, { 25, 0 } }, true);
    // Each closed two-point line encloses no area, so whatever fill the icon already has cannot
    // show.
    set (close, p, 6, text, unset);

    set (refreshGreen, refreshShape(), 3, darkGreen, transparent);
    set (refresh, refreshShape(), 3, text, transparent);
    set (refreshYellow, refreshShape(), 3, yellowGreen, transparent);

    set (targetWhite, targetShape(), 2, white, transparent);
    set (target, targetShape(), 2, text, transparent);
    set (targetYellow, targetShape(), 2, yellowGreen, transparent);

    set (forbidden, forbiddenShape(), 4, text, transparent);
    set (mute, forbiddenShape(), 3, red, transparent);

    set (axes, axesShape(), 4, control, unset);
    set (axesGold, axesShape(), 4, goldenrod, unset);

    p.clear();
    segs (p, 1, { { 0, 5, 20, 5 }, { 20, 0, 0, 0 }, { 0, 0, 5, -3 }, { 20, 5, 15, 8 } });
    // The gradient runs to y = 20 but the arrows end near y = 8, so the darkest part never
    // appears: the lower line at y = 5 is a quarter of the way, at a brightness of about 0.65.
    set (swap, p, 1, gradient (grey.withBrightness (0.8f), 0, 0, grey.withBrightness (0.2f), 0, 20), unset);

    set (fastForward, fastForwardShape(), 3, text, unset);
    set (fastForwardOn, fastForwardShape(), 3, lightBlue, unset);
    set (rewind, rewindShape(), 3, text, unset);
    set (rewindOn, rewindShape(), 3, lightBlue, unset);

    p.clear();
    p.addRectangle (0, 0, 20, 20);
    p.addRectangle (5, 5, 10, 10);
    set (window, p, 1, text, transparent);

    set (list, listShape(), 4, grey, transparent);
    set (listGold, listShape(), 4, gold, transparent);

    p.clear();
    for (float y : { 0.0f, 10.0f, 20.0f })
        segs (p, 4, { { 0, y, 25, y } });
    // Here the stroke is thinner than the band: it covers 0.75 inside each edge of a band 4 wide,
    // so the bars look hollow, with 2.5 clear in the middle.
    set (menu, p, 1.5f, lightBlue, transparent);

    set (cards, cardsShape(), 2, grey, alpha (grey, 0x54));
    set (cardsOn, cardsShape(), 2, lemonChiffon, alpha (lemonChiffon, 0x80));

    set (arrowUp, arrowUpShape(), 5, white, transparent);

    p.clear();
    segs (p, 1, { { 0, 10, 10, 10 } });
    polyline (p, { { 10, 5 }, { 15, 10 }, { 10, 15 } }, true);
    set (arrowRight, p, 5, white, transparent);

    set (arrowUpGold, arrowUpShape(), 5, goldenrod, transparent);
    set (arrowDown, arrowDownShape(), 5, white, transparent);
    set (arrowDownGold, arrowDownShape(), 5, goldenrod, transparent);

    set (home, homeShape(), 2, lightBlue, alpha (lightBlue, 0x4c));
    set (homeGold, homeShape(), 5, gold, alpha (gold, 0x4c));

    p.clear();
    p.addStar ({ 10, 10 }, 7, 5, 10, 0);
    set (star, p, 2, lightBlue, transparent);

    p.clear();
    p.startNewSubPath (0, 0);
    p.addRectangle (0, 0, 8, 15);
    p.addRectangle (8, 0, 8, 15);
    p.addRectangle (16, 0, 8, 15);
    segs (p, 4, { { 8, 0, 8, 6 }, { 16, 0, 16, 6 } });
    set (keys, p, 1, lightGreen, transparent);

    p.clear();
    polyline (p, { { 1, 3 }, { 0, 3 }, { 0, 7 }, { 1, 7 }, { 6, 10 }, { 6, 0 } }, true);
    set (speaker, p, 1.5f, salmon, salmon.withBrightness (0.5f));

    p.clear();
    p.addRoundedRectangle (0, 0, 15, 15, 2);
    segs (p, 0.5f, { { 5, 2, 5, 13 }, { 10, 2, 10, 13 }, { 2, 5, 13, 5 }, { 2, 10, 13, 10 } });
    set (grid, p, 1, lightGrey, transparent);

    // Drawn by nobody as built: its users give it a stroke.
    p.clear();
    // This lone point and the one at (20, 20) draw nothing, but stretch the path's bounds to 20 by
    // 20 around bars that reach only from 5 to 15. Without them, fitting by the path's bounds
    // would enlarge the plus.
    p.startNewSubPath (0, 0);
    segs (p, 2, { { 10, 5, 10, 15 }, { 5, 10, 15, 10 } });
    p.startNewSubPath (20, 20);
    set (plus, p, 0, accent, alpha (accent, 0));

    p.clear();
    segs (p, 2, { { 0, 0, 10, 10 }, { 0, 10, 10, 0 } });
    set (smallCross, p, 2, lightBlue, transparent);

    set (folder, folderShape(), 1.5f, white, transparent);

    p.clear();
    polyline (p, { { 0, 0 }, { 6, 0 }, { 6, 4 }, { 10, 4 }, { 10, 12 }, { 0, 12 }, { 0, 0 } });
    // The band has almost no thickness, so the stroke alone sets the width of this line and it
    // matches the rest of the outline.
    segs (p, 0.0005f, { { 6, 0, 10, 4 } });
    p.closeSubPath();
    set (document, p, 1, white, transparent);

    p.clear();
    p.addRectangle (0, 12, 20, 20);
    // From -pi / 2 to pi / 2 is the upper half of the circle, going clockwise over the top. The
    // last argument starts a new subpath; without it a line would tie the arc to the rectangle.
    p.addArc (2, 0, 16, 16, -pi / 2.0f, pi / 2.0f, true);
    set (padlock, p, 2, gold, alpha (gold, 0x80));

    set (dollar, glyphShape (glyphTypeface, "$"), unsetStroke, green, green);

    p.clear();
    segs (p, 2, { { 0, 5, 5, 10 }, { 5, 10, 10, 0 } });
    set (check, p, unsetStroke, green, green);

    set (search, searchShape(), 1, white, transparent);

    p = searchShape();
    polyline (p, { { 5, 2 }, { 5, 8 } });
    polyline (p, { { 2, 5 }, { 8, 5 } });
    set (searchAdd, p, 1, white, transparent);

    p.clear();
    polyline (p, { { 0, 0 }, { 0, 30 }, { 50, 30 }, { 50, 0 }, { 40, 0 }, { 35, -10 }, { 15, -10 }, { 10, 0 }, { 0, 0 } });
    p.addEllipse (15, 5, 20, 20);
    set (camera, p, unsetStroke, unset, deepSkyBlue.withSaturation (0.6f));

    p.clear();
    // The three arcs trace the left, top and right of the outline clockwise. None starts a
    // subpath, so straight lines join them, and closing the path draws the flat base at y = 20.
    p.startNewSubPath (5, 20);
    p.addArc (0, 11, 7, 9, -pi, 0);
    p.addArc (7, 5, 10, 9, -0.6f * pi, pi / 2.0f);
    p.addArc (17, 10, 7, 10, 2.06f * pi, 3.0f * pi);
    p.closeSubPath();
    set (cloud, p, 2, beige, alpha (beige, 0x99));

    p.clear();
    polyline (p, { { 0, 0 }, { 0, 17 }, { 14, 20 }, { 14, 3 }, { 0, 0 } }, true);
    segs (p, 1, { { 3, 0, 18, 3 }, { 18, 3, 18, 17 } });
    set (page, p, 1, white, transparent);

    p.clear();
    p.addEllipse (3, 1, 6, 7);
    p.addArc (0, 10, 10, 12, -pi / 2.0f, pi / 2.0f, true);
    set (person, p, 1, lightGrey, alpha (grey, 0x80));

    p.clear();
    polyline (p, { { 0, 10 }, { 2.5f, 0 }, { 6, 5 }, { 10, 5 }, { 15, 10 } });
    set (envelope, p, 1, orange, transparent);

    p.clear();
    for (float x : { 5.0f, 12.0f, 19.0f, 26.0f })
        segs (p, 1, { { x, 0, x, 15 } });
    // Each handle is centred on its rail and reaches 2 to either side, as 3 to 7 does for the rail
    // at x = 5. Move a rail and its handle must move too.
    segs (p, 4, { { 3, 5, 7, 5 }, { 10, 13, 14, 13 }, { 17, 8, 21, 8 }, { 24, 10, 28, 10 } });
    set (faders, p, 2, lightGrey, transparent);

    set (noise, noiseShape(), unsetStroke, unset, unset);
    set (sine, sineShape(), 1, white, transparent);

    p.clear();
    p.addRectangle (0, 0, 10, 10);
    // The gradient runs from corner to corner of the 10 by 10 square, so a change of the square's
    // size needs new end points here.
    const auto spectrum = gradient (red, 0, 0, blue, 10, 10);
    set (colourSquare, p, 2, spectrum, spectrum);

    set (gear, gearShape(), 1.2f, grey, alpha (grey, 0x99));

    p.clear();
    // The arc covers 1.7 pi, or 306 degrees, and ends at 2.5 pi, which is the rightmost point (20,
    // 10). The triangle's base is centred there and its tip points down, in the direction of
    // travel.
    p.addArc (0, 0, 20, 20, 0.8f * pi, 2.5f * pi, true);
    p.addTriangle (17, 10, 20, 16, 23, 10);
    set (circularArrow, p, 4, lightGreen, transparent);

    p.clear();
    segs (p, 1, { { 0, 10, 0, 5 }, { 2, 10, 2, 2 }, { 4, 10, 4, 3 }, { 6, 10, 6, 6 } });
    set (levels, p, unsetStroke, unset, unset);

    // Index 75 is never built and stays empty.

    // The filter-type curves; their users give them a stroke.
    set (lowPass, lowPassShape(), unsetStroke, unset, unset);
    // The flip turns y into 20 - y and the half turn negates both coordinates, so (x, y) becomes
    // (-x, y - 20), a left-to-right mirror image. The start (0, 7) goes to (0, -13) and the end
    // (30, 30) to (-30, 10), so the curve lies at negative x.
    set (highPass, transformed (lowPassShape(), juce::AffineTransform::verticalFlip (20).rotated (pi)),
         unsetStroke, unset, unset);
    set (bandPass, bandShape(), unsetStroke, unset, unset);
    // Flipping within 30 sends the level parts from 10 to 20 and the peak from 0 to 30, so the
    // bump becomes a dip.
    set (notch, transformed (bandShape(), juce::AffineTransform::verticalFlip (30)), unsetStroke, unset, unset);
    set (stepDown, stepDownShape(), unsetStroke, unset, unset);
    // The flip sends the start from 0 to 20 and leaves the end at 10, so the line now climbs from
    // left to right.
    set (stepUp, transformed (stepDownShape(), juce::AffineTransform::verticalFlip (20)), unsetStroke, unset, unset);

    p.clear();
    p.startNewSubPath (0, 10);
    p.lineTo (10, 10);
    // Both flanks take only 2 units, from 10 to 12 and from 15 to 17, so the raised part is much
    // steeper and narrower than in bandShape.
    p.cubicTo (11, 10, 11, 0, 12, 0);
    p.lineTo (15, 0);
    p.cubicTo (16, 0, 16, 10, 17, 10);
    p.lineTo (27, 10);
    set (narrowBand, p, unsetStroke, unset, unset);
}
