/*
 * Stateless drawing and colour routines. Colours are looked up from the component outward to the
 * default look-and-feel, and gradients turn their hue by an amount that grows with pixel distance.
 * The legibility functions step a text colour toward white or black and measure each candidate
 * with contrastRatio. The gloss and the lit frame are split in two: a wrapper reads colour and
 * light angle from the component, and a routine that takes plain numbers does the painting, so it
 * can also draw into an image.
 */
#include "editor/PaintHelpers.h"

#include "editor/SkinPalette.h"

#include <cmath>

namespace
{
    // Pixels per full turn of the hue: a component 300 wide turns it by 300 / 15000 = 0.02, about
    // 7 degrees.
    constexpr float hueDivisor = 15000.0f;
}

juce::Colour findSkinColour (const juce::Component& c, int colourId)
{
    // Each level is asked whether it has the colour before findColour is called, because a
    // look-and-feel's findColour asserts on an id that was not set.
    if (c.isColourSpecified (colourId))
        return c.findColour (colourId);

    return findLookAndFeelColour (c, colourId);
}

juce::Colour findLookAndFeelColour (const juce::Component& c, int colourId)
{
    if (auto& lf = c.getLookAndFeel(); lf.isColourSpecified (colourId))
        return lf.findColour (colourId);

    if (auto& lf = juce::LookAndFeel::getDefaultLookAndFeel(); lf.isColourSpecified (colourId))
        return lf.findColour (colourId);

    return juce::Colours::transparentBlack;
}

void paintControlBackground (juce::Graphics& g, juce::Component& c)
{
    const auto w = c.getWidth(), h = c.getHeight();
    if (w < 8 || h < 8)
        return;

    // The hover and focus factors multiply. With both, the inner colour ends at 0.5 * 1.2 * 1.4 =
    // 0.84 of the control colour's brightness, and the outer at 1.875 times it, capped at full
    // brightness. The true arguments count child components too, so a focused text editor inside
    // the control also lights the frame.
    const auto control = findSkinColour (c, SkinPalette::controlColourId);
    auto inner = control.withMultipliedBrightness (0.5f);
    auto outer = control.withRotatedHue ((float) w / hueDivisor);

    if (c.isMouseOver (true))
    {
        inner = inner.withMultipliedBrightness (1.2f);
        outer = outer.withMultipliedBrightness (1.25f);
    }

    if (c.hasKeyboardFocus (true))
    {
        inner = inner.withMultipliedBrightness (1.4f);
        outer = outer.withMultipliedBrightness (1.5f);
    }

    // Radial, centred on the top left corner. The second point only sets the radius: for 90 by 60
    // it is the distance to (90, 40), about 98 pixels.
    g.setGradientFill (juce::ColourGradient (inner, 0.0f, 0.0f, outer, (float) w, (float) (2 * h) / 3.0f, true));
    g.drawRect (juce::Rectangle<float> (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f), 1.0f);
}

void paintRaisedBox (juce::Graphics& g, juce::Component& c)
{
    const auto w = (float) c.getWidth(), h = (float) c.getHeight();
    const auto turn = w / hueDivisor;
    constexpr float cornerSize = 4.0f;
    const juce::Rectangle<float> area (0.0f, 0.0f, w, h);

    const auto fill = findSkinColour (c, SkinPalette::raisedColourId);
    g.setGradientFill (juce::ColourGradient (fill, 0.0f, 0.0f,
                                             fill.withMultipliedBrightness (0.75f).withRotatedHue (turn), w, 0.0f, false));
    g.fillRoundedRectangle (area, cornerSize);

    const auto outline = findSkinColour (c, SkinPalette::contrastColourId);
    g.setGradientFill (juce::ColourGradient (outline, 0.0f, 0.0f, outline.withRotatedHue (turn), w, 0.0f, false));
    g.drawRoundedRectangle (area, cornerSize, 1.0f);
}

juce::Colour panelGlossColour (const juce::Component& c)
{
    // Alpha 0x1a is 26 of 255, about 10 %. It is set last because the blend with opaque white
    // would otherwise change it.
    return findSkinColour (c, SkinPalette::textColourId)
        .interpolatedWith (juce::Colours::white, 0.5f)
        .withAlpha ((juce::uint8) 0x1a);
}

void paintPanelBackground (juce::Graphics& g, juce::Component& c)
{
    paintPanelGloss (g, c.getWidth(), c.getHeight(), panelGlossColour (c));
}

void paintPanelGloss (juce::Graphics& g, int width, int height, juce::Colour light)
{
    const auto w = (float) width, h = (float) height;

    // A band 12 units wide along the top and the left, rounded inside and out.
    juce::Path band;
    // The outer edge runs 6 units from the component's edges and the inner one 18. The inner
    // corner is a wide sweep from a third of the width to a third of the height, so the shape
    // reaches further in there than 18 units; PanelLayers sizes its corner strip to match.
    band.startNewSubPath (6.0f, h - 6.0f);
    band.lineTo (6.0f, 12.0f);
    band.quadraticTo (4.0f, 4.0f, 12.0f, 6.0f);
    band.lineTo (w - 6.0f, 6.0f);
    band.lineTo (w - 6.0f, 18.0f);
    band.lineTo (w / 3.0f, 18.0f);
    band.quadraticTo (12.0f, 12.0f, 18.0f, h / 3.0f);
    band.lineTo (18.0f, h - 6.0f);
    band.closeSubPath();

    const auto clear = light.withAlpha ((juce::uint8) 0);
    // A linear gradient is measured along its own line, here a steep one, so this pass lights the
    // top strip and the next, its mirror image, the left one. The slant also fades the light along
    // the strip: at y = 6 it is clear from x = 78 on.
    g.setGradientFill (juce::ColourGradient (light, 0.0f, 0.0f, clear, 6.0f, 24.0f, false));
    g.fillPath (band);
    g.setGradientFill (juce::ColourGradient (light, 0.0f, 0.0f, clear, 24.0f, 6.0f, false));
    g.fillPath (band);
}

void paintComboArrows (juce::Graphics& g, juce::Component& c)
{
    // The marks scale with the shorter side. At 80 by 20 the square starts at x = 60; the upper
    // tip is at (70, 5) with its base at y = 9, the lower tip at (70, 15) with its base at y = 11.
    const auto s = (float) juce::jmin (c.getWidth(), c.getHeight());
    const auto x0 = (float) c.getWidth() - s;

    juce::Path marks;
    marks.addTriangle (x0 + 0.5f * s, 0.25f * s, x0 + 0.7f * s, 0.45f * s, x0 + 0.3f * s, 0.45f * s);
    marks.addTriangle (x0 + 0.5f * s, 0.75f * s, x0 + 0.7f * s, 0.55f * s, x0 + 0.3f * s, 0.55f * s);

    const auto colour = findSkinColour (c, SkinPalette::textColourId);
    g.setColour (c.isEnabled() ? colour : colour.withMultipliedAlpha (0.3f));
    g.fillPath (marks);
}

juce::String capitaliseFirstLetter (const juce::String& text)
{
    if (text.isEmpty())
        return text;

    return text.substring (0, 1).toUpperCase() + text.substring (1);
}

juce::String labelTextToShow (const juce::String& componentName, const juce::String& text)
{
    // The name is matched in any case but the placeholders exactly: in a password field "password"
    // is shown as it is, while "Password" becomes eight asterisks.
    if (! componentName.containsIgnoreCase ("password"))
        return text;

    // The sign-in form's placeholders are hints, not secrets; everything else
    // in a password field is masked, even a password that contains the word.
    if (text == "password" || text == "password (confirm)")
        return text;

    return juce::String::repeatedString ("*", text.length());
}

juce::Rectangle<int> findUserArea (const juce::Component& c)
{
    const auto centre = c.getScreenBounds().getCentre();
    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (centre))
        return display->userArea;

    return c.getTopLevelComponent()->getScreenBounds();
}

juce::Rectangle<int> findMainUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    return {};
}

double contrastRatio (juce::Colour a, juce::Colour b)
{
    // Alpha is ignored, so a caller with a translucent colour must lay it over its background
    // first, as legibleOn does.
    const auto luminance = [] (juce::Colour c)
    {
        const auto linear = [] (juce::uint8 v)
        {
            // Undoes the sRGB curve, since the channel weights below hold for linear light. They
            // add up to 1, so black against white gives 1.05 / 0.05 = 21.
            const auto s = (double) v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };

    const auto la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

juce::Colour legibleOn (juce::Colour text, juce::Colour background, float minimumDifference)
{
    const auto opaqueBackground = background.withAlpha (1.0f);
    const auto behind = opaqueBackground.getPerceivedBrightness();
    // Both tests must pass. The brightness test looks at the colour without its alpha; the
    // contrast test looks at what is seen once the colour is blended over the background.
    const auto farEnough = [&] (juce::Colour c)
    {
        return std::abs (c.getPerceivedBrightness() - behind) >= minimumDifference
            && contrastRatio (opaqueBackground.overlaidWith (c), opaqueBackground) >= legibleContrast;
    };

    if (farEnough (text))
        return text;

    const auto target = behind < 0.5f ? juce::Colours::white : juce::Colours::black;
    constexpr int steps = 20;
    // Moves 5 % at a time and stops at the first step that passes. Grey 40 on black passes at the
    // sixth step, at about grey 104. The interpolation also pulls alpha toward the opaque target,
    // hence the withAlpha.
    for (int i = 1; i < steps; ++i)
    {
        const auto candidate = text.interpolatedWith (target, (float) i / (float) steps).withAlpha (text.getAlpha());
        if (farEnough (candidate))
            return candidate;
    }

    // The last resort is returned untested: with a large minimumDifference even white or black may
    // fall short.
    return target.withAlpha (text.getAlpha());
}

juce::Colour legibleOnAll (juce::Colour text, std::initializer_list<juce::Colour> backgrounds, juce::Colour veil)
{
    const auto weakest = [&] (juce::Colour c)
    {
        // Starts at the highest possible ratio, so an empty list of backgrounds returns the text
        // unchanged.
        auto least = 21.0;
        for (auto b : backgrounds)
        {
            const auto behind = b.withAlpha (1.0f);
            least = juce::jmin (least, contrastRatio (behind.overlaidWith (c).overlaidWith (veil), behind.overlaidWith (veil)));
        }
        return least;
    };

    constexpr int steps = 20;
    juce::Colour best = text;
    // Step 0 tests the text itself. Both directions are tried at each step, so the smaller move
    // wins, and white wins a tie. White text on black and white backgrounds moves toward black and
    // stops at step 10, a mid grey with about 4:1 on white and 5.2:1 on black.
    for (int i = 0; i <= steps; ++i)
    {
        for (auto target : { juce::Colours::white, juce::Colours::black })
        {
            const auto candidate = text.interpolatedWith (target, (float) i / (float) steps).withAlpha (text.getAlpha());
            if (weakest (candidate) >= legibleContrast)
                return candidate;
            // Keeps the candidate whose worst background is the least bad, for when no step
            // reaches legibleContrast.
            if (weakest (candidate) > weakest (best))
                best = candidate;
        }
    }

    return best;
}

void drawRoundedBox (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c)
{
    constexpr float corner = 4.0f, line = 1.5f;
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    g.setColour (c);
    // Inset by 1 so that the frames cover the edge of the fill. The jmax calls keep sizes from
    // going negative in a very small box.
    g.fillRoundedRectangle (x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), corner);

    const auto light = c.withMultipliedBrightness (1.35f).withRotatedHue (x / hueDivisor);
    const auto dark = c.withMultipliedBrightness (0.75f).withRotatedHue ((x + w) / hueDivisor);

    // The gradient's points are relative to the origin, not to the box.
    g.setGradientFill (juce::ColourGradient (light, 0.2f * w, 0.2f * h, dark, 0.9f * w, 0.9f * h, true));
    // Lines are centred on their path: at 1.5 wide this frame covers 0.75 to 2.25 pixels from the
    // edge and the next one 0 to 1.5, so the pair stays inside the box and leaves no gap.
    g.drawRoundedRectangle (x + 1.5f, y + 1.5f, juce::jmax (w - 3.0f, 0.0f), juce::jmax (h - 3.0f, 0.0f), corner, line);
    g.drawRoundedRectangle (x + 0.75f, y + 0.75f, juce::jmax (w - 1.5f, 0.0f), juce::jmax (h - 1.5f, 0.0f), corner, line);
}

void paintDragHandle (juce::Graphics& g, juce::Component& c, float x, float y)
{
    constexpr float diameter = 10.0f, outline = 1.3f;
    const auto w = (float) c.getWidth(), h = (float) c.getHeight();
    if (w < 10.0f || h < 10.0f)
        return;

    // Restores the caller's clip region on return.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (1, 1, c.getWidth() - 2, c.getHeight() - 2);

    // The whole handle stays inside the clip, also at the ends of the ranges.
    const auto accent = findSkinColour (c, SkinPalette::accentColourId);
    // 5 + 0.65 + 1 = 6.65 pixels, so at x = 0 the outline begins exactly at the clip's edge, 1
    // pixel in. Below 13.3 pixels the upper limit would drop under the lower one, which jlimit
    // does not allow; the inner jmax then pins the centre at 6.65.
    const auto reach = diameter / 2.0f + outline / 2.0f + 1.0f;
    const juce::Point<float> centre (juce::jlimit (reach, juce::jmax (reach, w - reach), w * x),
                                     juce::jlimit (reach, juce::jmax (reach, h - reach), h - h * y));
    const auto circle = juce::Rectangle<float> (diameter, diameter).withCentre (centre);
    g.setColour (accent.withAlpha ((juce::uint8) 0x99));
    g.fillEllipse (circle);
    g.setColour (accent);
    g.drawEllipse (circle, outline);
}

float litPanelThickness (int width, int height) noexcept
{
    // Sides of 40, 100 and 200 pixels give 2 (raised from 1.6), 4 and 5.32 (cut from 8).
    const auto t = juce::jmin ((float) height / 25.0f, (float) width / 25.0f);
    return t < 2.0f ? 2.0f : juce::jmin (5.32f, t);
}

juce::Colour litPanelBaseColour (const juce::Component& c, juce::Colour colour)
{
    // A default-constructed colour stands for "none given", so transparent black itself cannot be
    // asked for.
    return colour == juce::Colour() ? findSkinColour (c, SkinPalette::controlColourId) : colour;
}

float litPanelLightAngle (const juce::Component& c)
{
    // The light stands at the top of the desktop, above the middle of the
    // component's display.
    const auto centre = c.getScreenBounds().getCentre().toFloat();
    const auto lightX = (float) findUserArea (c).getCentreX();
    return std::atan2 (centre.x - lightX, -centre.y);
}

void paintLitPanel (juce::Graphics& g, juce::Component& c, bool, juce::Colour colour)
{
    paintLitFrame (g, c.getWidth(), c.getHeight(), litPanelBaseColour (c, colour), litPanelLightAngle (c));
}

void paintLitFrame (juce::Graphics& g, int width, int height, juce::Colour base, float theta)
{
    const auto W = (float) width, H = (float) height;
    const auto t = litPanelThickness (width, height);
    const auto cosine = std::cos (theta), sine = std::sin (theta);

    // Changes brightness only; hue, saturation and alpha stay those of the base.
    const auto lit = [&base] (float factor)
    {
        return juce::Colour::fromHSV (base.getHue(), base.getSaturation(),
                                      juce::jmin (base.getBrightness() * factor, 1.0f), base.getFloatAlpha());
    };

    // Fills one side as a trapezoid whose slanted ends meet the neighbouring sides on the corner
    // diagonals. The gradient runs inward from the outer edge, keeps its full shade for 60 % of
    // the way and then fades out: at t = 4 it is solid for 2.4 pixels and gone at 4.
    const auto face = [&] (juce::Point<float> a, juce::Point<float> b, juce::Point<float> cc, juce::Point<float> d,
                           juce::Point<float> from, juce::Point<float> to, float factor)
    {
        const auto shade = lit (factor);
        juce::ColourGradient gradient (shade, from, base.withAlpha (0.0f), to, false);
        gradient.addColour (0.6, shade);

        juce::Path quad;
        quad.startNewSubPath (a);
        quad.lineTo (b);
        quad.lineTo (cc);
        quad.lineTo (d);
        quad.closeSubPath();

        g.setGradientFill (gradient);
        g.fillPath (quad);
    };

    using P = juce::Point<float>;
    // Factors lie between 0.2 and 1, and those of opposite sides add up to 1.2. At theta = 0 the
    // top gets 1, the bottom 0.2 and both sides 0.6.
    face (P (0, 0), P (t, t), P (W - t, t), P (W, 0), P (0, 0), P (0, t), 0.6f + 0.4f * cosine);
    face (P (0, H), P (t, H - t), P (W - t, H - t), P (W, H), P (0, H), P (0, H - t), 0.6f - 0.4f * cosine);
    face (P (W, 0), P (W - t, t), P (W - t, H - t), P (W, H), P (W, 0), P (W - t, 0), 0.6f + 0.4f * sine);
    face (P (0, 0), P (t, t), P (t, H - t), P (0, H), P (0, 0), P (t, 0), 0.6f - 0.4f * sine);
}
