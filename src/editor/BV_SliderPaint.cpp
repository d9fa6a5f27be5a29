/*
 * Draws the slider as a bar, a column or a knob, or as a plain field when it has no real parameter
 * or value object. paint() settles those cases, has computeColours() fill the three colour
 * members, tints them while learning, and then calls one shape's painter. The painters read those
 * members, so the colours must come first. Bar and column share getValueArea() and
 * paintValueRectangle() and mark the gap between shown and stored value with a band; the knob is
 * built from rings laid over each other, so the order of its steps decides what stays visible.
 */
#include "editor/BV_Slider.h"

#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"

#include <cmath>

// The slider's three shapes: a bar, a column and a knob.

namespace
{
    using juce::MathConstants;

    const juce::Colour learningMappedColour { 0xffffa500 }, learningUnmappedColour { 0xff008000 },
                       rangeColour { 0xffffff00 };

    constexpr float pi = MathConstants<float>::pi;
    // JUCE measures these angles clockwise from the top. The scale starts at 225 degrees, lower
    // left, and runs 270 degrees to the lower right; a value of 0.5 lands at 360, straight up.
    constexpr float scaleStart = 1.25f * pi, scaleSpan = 1.5f * pi;
    constexpr int minimumSize = 5, largeKnobRadius = 12;

    float angleFor (float t) { return scaleStart + t * scaleSpan; }

    // Factors below 1 darken, and callers use both directions.
    juce::Colour brighter (juce::Colour c, float factor) { return c.withMultipliedBrightness (factor); }

    // The last argument is the part of the radius left empty: 0.85 gives a thin rim, 0.1 almost a
    // full wedge.
    void fillRing (juce::Graphics& g, juce::Rectangle<float> square, float from, float to, float inner)
    {
        // Callers may pass the angles in either order, as with two values of which either can be
        // the larger.
        if (from > to)
            std::swap (from, to);

        juce::Path p;
        p.addPieSegment (square, from, to, inner);
        g.fillPath (p);
    }
}

float BV_Slider::getShownValue() const
{
    return param->getValue();
}

float BV_Slider::getStoredValue() const
{
    // As shown: mirrored with the parameter.
    const auto stored = param->getNormalisedValue();
    // A stored 0.2 on an inverted parameter becomes 0.8, which makes it comparable with
    // getShownValue().
    return param->isOrientationInverted() ? 1.0f - stored : stored;
}

void BV_Slider::computeColours()
{
    const auto base = findSkinColour (*this, SkinPalette::controlColourId);
    // Keeps the value colour readable on dark and light skins. A base brightness of 0.5 gives b =
    // 0.75, so the value has brightness 0.75, the shade 0.375 and the deep colour 0.1125 before
    // any hover effect.
    const auto b = juce::jlimit (0.65f, 0.85f, 0.65f + 0.2f * base.getBrightness());

    const auto* vo = param->getValueObject();
    const auto tint = vo != nullptr ? juce::Colour (vo->getColour()) : juce::Colours::white;

    // White stands for no tint: the base hue is kept. Another colour is mixed in, half for the
    // value and a quarter for the shade, and brightness is set afterwards so that the tint cannot
    // change it.
    if (tint == juce::Colours::white)
    {
        valueColour = base.withBrightness (b);
        shadeColour = base.withBrightness (b / 2.0f);
    }
    else
    {
        valueColour = base.interpolatedWith (tint, 0.5f).withBrightness (b).withSaturation (0.75f);
        shadeColour = base.interpolatedWith (tint, 0.25f).withBrightness (b / 2.0f);
    }
    deepColour = base.withBrightness (0.15f * b);

    // Children count too, so the slider stays bright while the mouse is over its caption.
    if (isMouseOver (true) && isEnabled())
    {
        valueColour = brighter (valueColour, 1.3f);
        shadeColour = brighter (shadeColour, 1.3f);
        deepColour = brighter (deepColour, 1.3f);
    }

    // Halves the opacity of the finished colours, leaving their hue and brightness as they are.
    if (! isEnabled())
    {
        valueColour = valueColour.withAlpha ((juce::uint8) 128);
        shadeColour = shadeColour.withAlpha ((juce::uint8) 128);
        deepColour = deepColour.withAlpha ((juce::uint8) 128);
    }
}

void BV_Slider::paint (juce::Graphics& g)
{
    const auto field = findSkinColour (*this, SkinPalette::fieldColourId);

    // Compared by address: a slider given a real parameter at construction has no placeholder, and
    // param is never null, so the two differ.
    if (param == placeholder.get())
    {
        g.fillAll (field.withAlpha ((juce::uint8) 191));
        return;
    }

    shiftColours();

    const auto w = getWidth(), h = getHeight();
    // From 5 pixels on, the inset field below, which takes 4 off each side length, keeps at least
    // one pixel.
    if (w < minimumSize || h < minimumSize)
        return;

    computeColours();

    if (param->getValueObject() == nullptr)
    {
        g.setColour (field.withAlpha ((juce::uint8) 128));
        g.fillRect (2, 2, w - 4, h - 4);
        return;
    }

    // Must follow computeColours(), which overwrites all three members. getValueShade() therefore
    // reports the learning tint as well.
    if (param->isLearning())
    {
        const auto learn = param->hasMappings() ? learningMappedColour : learningUnmappedColour;
        valueColour = valueColour.interpolatedWith (learn, 0.3f);
        shadeColour = shadeColour.interpolatedWith (learn, 0.3f);
        deepColour = deepColour.interpolatedWith (learn, 0.3f);
    }

    // The same proportions as in getValueArea(), so the painter and the area it asks for agree on
    // the shape.
    if ((float) w >= 1.5f * (float) h)
        paintBar (g);
    else if ((float) h > 1.5f * (float) w)
        paintColumn (g);
    else
        paintKnob (g);
}

void BV_Slider::paintDifferenceBand (juce::Graphics& g, juce::Rectangle<float> band, float lo, float hi)
{
    // The hue turns with the size of the gap: a gap of 0.4 turns it by 0.1 of the circle, a full
    // one by a quarter. lo and hi affect nothing else; the caller has already placed the band.
    const auto colour = valueColour.withSaturation (0.75f)
                                   .withMultipliedBrightness (0.75f)
                                   .withAlpha ((juce::uint8) 115)
                                   .withRotatedHue ((hi - lo) * 0.25f);
    g.setColour (colour);
    g.fillRect (band);
    g.setColour (colour.withAlpha ((juce::uint8) 230));
    g.drawRect (band, 1.0f);
}

void BV_Slider::paintValueRectangle (juce::Graphics& g, juce::Rectangle<float> value, float v)
{
    // Shaded from the level of the value down to the bottom, with a lighter outline.
    const auto w = (float) getWidth(), h = (float) getHeight();
    // With v = 0.25 and a height of 24 this is 0.75 * 20 = 15. It stays at least 4 above the
    // bottom, so the radial gradients always have a radius.
    const auto top = std::floor ((1.0f - v) * (h - 4.0f));

    g.setGradientFill (juce::ColourGradient (brighter (shadeColour, 0.9f), w / 2.0f, top, shadeColour, w / 2.0f, h, true));
    g.fillRect (value);

    g.setGradientFill (juce::ColourGradient (brighter (shadeColour, 1.1f), w / 2.0f, top, brighter (shadeColour, 1.3f), w / 2.0f, h, true));
    g.drawRect (value, 1.0f);
}

juce::Rectangle<float> BV_Slider::getValueArea() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The lower limit leaves a sliver visible at 0. Inside the 3-pixel margin, a bar 106 wide at
    // 0.25 is shaded from x = 3 for 25 pixels; a column 106 high is shaded from y = 78 down to
    // 103.
    const auto v = juce::jlimit (0.01f, 1.0f, getShownValue());

    if (w >= 1.5f * h)
        return { 3.0f, 3.0f, (w - 6.0f) * v, h - 6.0f };
    if (h > 1.5f * w)
        return { 3.0f, 3.0f + (h - 6.0f) * (1.0f - v), w - 6.0f, (h - 6.0f) * v };
    return {};
}

void BV_Slider::paintBar (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (findSkinColour (*this, SkinPalette::fieldColourId));

    const auto shown = getShownValue(), stored = getStoredValue();
    const auto v = juce::jlimit (0.01f, 1.0f, shown);
    paintValueRectangle (g, getValueArea(), v);

    if (shown != stored)
    {
        // Sorted because modulation can go either way. With shown 0.7 and stored 0.4, a bar 106
        // wide gets its band from x = 43 to 73.
        const auto lo = std::min (shown, stored), hi = std::max (shown, stored);
        paintDifferenceBand (g, { 3.0f + (w - 6.0f) * lo, 3.0f, (hi - lo) * (w - 6.0f), h - 6.0f }, lo, hi);
    }

    // Called last, so what it draws lies over the field, the value and the band.
    paintControlBackground (g, *this);
}

void BV_Slider::paintColumn (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (findSkinColour (*this, SkinPalette::fieldColourId));

    const auto shown = getShownValue(), stored = getStoredValue();
    const auto v = juce::jlimit (0.01f, 1.0f, shown);
    paintValueRectangle (g, getValueArea(), v);

    if (shown != stored)
    {
        // y grows downward, so the values are turned into distances from the top: 0.7 and 0.4
        // become 0.3 and 0.6. The gap keeps its size, and with it the band's hue.
        const auto a = 1.0f - shown, b = 1.0f - stored;
        const auto lo = std::min (a, b), hi = std::max (a, b);
        paintDifferenceBand (g, { 3.0f, 3.0f + (h - 6.0f) * lo, w - 6.0f, (hi - lo) * (h - 6.0f) }, lo, hi);
    }

    paintControlBackground (g, *this);
}

void BV_Slider::paintKnob (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    if (h < 20.0f || w < 12.0f)
        return;

    const auto captionHeight = nameLabel != nullptr ? nameLabel->getHeight() : 0;
    // The caption's height is taken off first and the centre is moved down by half of it. At 60 by
    // 60 with a caption of 12, r is 22 and the centre lies at y = 37, so the knob spans 15 to 59.
    const auto r = std::min ((h - (float) captionHeight) / 2.0f, w / 2.0f) - 2.0f;
    const juce::Point<float> centre (w / 2.0f, (float) (captionHeight / 2) + h / 2.0f + 1.0f);

    // s sets the angle of the arcs and the pointer; u sets how strong the colours are.
    const auto s = getShownValue();
    const auto u = param->getNormalisedValue();
    // A NaN would spread into the angles of every path below, and a tall caption can leave no
    // radius.
    if (std::isnan (s) || r <= 0.0f)
        return;

    const auto square = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre);
    const auto field = findSkinColour (*this, SkinPalette::fieldColourId).withAlpha ((juce::uint8) 178);

    // A small knob gets rings and a pointer only; range, modulation and held value would not be
    // legible at this size.
    if (r < (float) largeKnobRadius)
    {
        g.setGradientFill (juce::ColourGradient (shadeColour.withAlpha ((juce::uint8) 128), w / 2.0f, h / 2.0f,
                                                 deepColour.withAlpha ((juce::uint8) 204), square.getRight(), square.getBottom(), true));
        fillRing (g, square, 0.0f, 2.0f * pi, 0.7f);
        g.setGradientFill (juce::ColourGradient (deepColour.withAlpha (1.0f), 0.7f * w, 0.7f * h,
                                                 deepColour.withAlpha (0.0f), centre.x, centre.y, true));
        fillRing (g, square, 0.0f, 2.0f * pi, 0.7f);
        g.setColour (deepColour);
        fillRing (g, square, 0.0f, 2.0f * pi, 0.85f);
        g.setColour (valueColour);
        fillRing (g, square, angleFor (s) - 0.05f, angleFor (s) + 0.05f, 0.5f);
        return;
    }

    // 1. The track, tinted toward the value colour as the value rises.
    const auto centreColour = field.interpolatedWith (valueColour, 0.1f + 0.6f * u);
    // The gradient ends 0.75 r away on both axes, about 1.06 r from the centre and so just past
    // the rim. The extra stop keeps the centre colour up to half that distance, and the fade falls
    // mostly on the visible ring.
    juce::ColourGradient track (centreColour, centre.x, centre.y, field, centre.x + 0.75f * r, centre.y + 0.75f * r, true);
    track.addColour (0.5, centreColour);
    g.setGradientFill (track);
    fillRing (g, square, scaleStart, angleFor (1.0f), 0.6f);

    // 2. The value arc.
    const auto inset = square.reduced (r / 10.0f);
    // Borrows the track's geometry, but all stops get the same colour, so the arc is flat and only
    // its brightness rises with the value, from 0.5 to 1.
    auto arc = track;
    for (int i = 0; i < arc.getNumColours(); ++i)
        arc.setColour (i, valueColour.withBrightness (0.5f + 0.5f * u));
    g.setGradientFill (arc);
    // Measured on the inset square, the arc covers 0.72 r to 0.9 r and leaves the track visible on
    // both sides.
    fillRing (g, inset, scaleStart, angleFor (s), 0.8f);

    // 3. The current range, when narrower than the full range.
    const auto full = param->getFullRange();
    const auto current = param->getCurrentRange();
    if (current.start != full.start || current.end != full.end)
    {
        g.setColour (rangeColour.withAlpha ((juce::uint8) 76));
        // Ends are held inside the full range before conversion. A range of 25 to 75 within an
        // unskewed 0 to 100 marks the middle half of the scale.
        fillRing (g, inset, angleFor (full.convertTo0to1 (juce::jlimit (full.start, full.end, current.start))),
                  angleFor (full.convertTo0to1 (juce::jlimit (full.start, full.end, current.end))), 0.8f);
    }

    // 4. Modulation, 5. a held value.
    if (param->isAutomated())
    {
        g.setColour (valueColour.withAlpha ((juce::uint8) 191));
        fillRing (g, square, angleFor (s), angleFor (u), 0.6f);
    }

    if (param->isHolding())
    {
        // Drawn after the modulation arc, so the paler held value covers it where they overlap.
        g.setColour (valueColour.withSaturation (0.5f).withBrightness (0.7f));
        fillRing (g, square, angleFor (s), angleFor (param->getPendingValue()), 0.6f);
    }

    // 6. The body, lit from the side of the display the knob sits away from.
    const auto body = square.reduced (r / 3.0f);
    const auto screenCentre = getScreenBounds().getCentre().toFloat();
    const auto area = findUserArea (*this).toFloat();
    // Runs from 3 at the left edge of the area to -3 at the right, so a knob at the right edge has
    // its light half a body radius to the left. An area without width gives 0 instead of a
    // division by zero.
    const auto lightX = area.getWidth() > 0.0f ? -3.0f * (screenCentre.x - area.getCentreX()) / (area.getWidth() / 2.0f) : 0.0f;
    const auto lightY = area.getHeight() > 0.0f ? -2.0f * (screenCentre.y - area.getCentreY()) / (area.getHeight() / 2.0f) : 0.0f;
    const auto bodyRadius = body.getWidth() / 2.0f;
    // The constant 1.5 lifts the light: a knob in the middle of the area is lit from a quarter of
    // the body radius above its centre.
    const juce::Point<float> light (centre.x + lightX * bodyRadius / 6.0f, centre.y + (lightY - 1.5f) * bodyRadius / 6.0f);

    juce::ColourGradient bodyFill (shadeColour, light.x, light.y, deepColour, light.x + bodyRadius * 1.2f, light.y + bodyRadius * 1.2f, true);
    // The dark colour is reached at 0.2 of the gradient for a value of 0 and at 0.99 for 1, so the
    // lit part grows with the value. A stop must lie within 0 to 1, hence the limit.
    bodyFill.addColour (juce::jlimit (0.0, 1.0, 0.2 + 0.79 * (double) u), deepColour);
    g.setGradientFill (bodyFill);
    g.fillEllipse (body);

    g.setGradientFill (juce::ColourGradient (brighter (shadeColour, 0.7f + 0.7f * u), light.x, light.y,
                                             brighter (shadeColour, 0.7f + 0.4f * u), centre.x, body.getBottom(), true));
    fillRing (g, body, scaleStart, angleFor (s), 0.1f);

    // 7. The rim, 8. the pointer.
    g.setColour (brighter (shadeColour, 1.2f));
    fillRing (g, body, 0.0f, 2.0f * pi, 0.85f);

    g.setColour (valueColour.withSaturation (valueColour.getSaturation() * 0.5f));
    // Last, so that it lies over the rim. It is 0.18 radians wide and covers the outer half of the
    // body's radius.
    fillRing (g, body, angleFor (s) - 0.09f, angleFor (s) + 0.09f, 0.5f);
}
