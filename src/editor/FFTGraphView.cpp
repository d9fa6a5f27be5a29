/*
 * Draws a live spectrum curve whose earlier copies fade and drift in an off-screen image. Each
 * timer tick raises or lowers a fade level by how recent the processor's last block is, and asks
 * for a repaint while the picture can still change. Painting does the rest: it builds the curve,
 * weakens the trails, draws over them and shifts the result. While the view is moving, each paint
 * at a large enough size therefore advances the animation one step, whatever caused it.
 */
#include "editor/FFTGraphView.h"

#include "dsp/FFTProcessor.h"
#include "editor/ShownOnDesktop.h"

#include <cmath>

namespace
{
    constexpr juce::uint32 activeWindowMs = 101;
    constexpr float riseStep = 10.0f, fallStep = 5.0f;
    constexpr int minimumImageSize = 20, minimumPaintSize = 50, imageInset = 2;
    constexpr float fillOpacity = 0.125f, strokeWidth = 1.2f;
}

FFTGraphView::FFTGraphView (FFTProcessor& p)
    : processor (p)
{
    processor.addReader();
    imageGraphics = std::make_unique<juce::Graphics> (image);
    setInterceptsMouseClicks (false, false);
    setSize (300, 300);
    startTimer (tickIntervalMs);
}

FFTGraphView::~FFTGraphView()
{
    stopTimer();
    imageGraphics.reset();
    processor.removeReader();
}

int FFTGraphView::bandCountForWidth (int width) noexcept
{
    return width <= 300 ? 128 : width <= 640 ? 256 : 512;
}

juce::Point<int> FFTGraphView::driftForSize (int width, int height) noexcept
{
    // Integer division with a floor of 2: a 300 by 300 view gives 300 / 200 = 1, raised to 2, to
    // the right and trunc (1.5 + 3) = 4 up.
    return { std::max (2, width / 200), (int) std::trunc (1.5 + (double) std::max (2, height / 100)) };
}

void FFTGraphView::multiplyAlphas (juce::Image& image, float factor)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    if (image.getFormat() != juce::Image::ARGB || data.pixelStride != 4)
    {
        image.multiplyAllAlphas (factor);
        return;
    }

    // Premultiplied pixels: every channel takes the factor, the even and the
    // odd bytes in one multiplication each (as juce::PixelARGB::multiplyAlpha).
    const auto m = (juce::uint32) ((int) (factor * 255.0f) + 1);
    const auto width = data.width, height = data.height; // read once: the rows could alias them
    for (int y = 0; y < height; ++y)
    {
        auto* row = reinterpret_cast<juce::uint32*> (data.getLinePointer (y));
        for (int x = 0; x < width; ++x)
        {
            const auto p = row[x];
            // The factor must lie within 0..1: m is then at most 256 and a byte's product fits in
            // 16 bits without spilling into its neighbour. For 0.85, m is 217 and a byte of 200
            // becomes 43400 >> 8 = 169. The odd bytes were shifted down first, so their products
            // already stand in place.
            row[x] = ((m * ((p >> 8) & 0x00ff00ffu)) & 0xff00ff00u) | (((m * (p & 0x00ff00ffu)) >> 8) & 0x00ff00ffu);
        }
    }
}

//==============================================================================
void FFTGraphView::timerCallback()
{
    if (! isShownOnDesktop (*this))
        return;

    advanceFade (juce::Time::getMillisecondCounter());
    if (isMoving())
        repaint();
}

void FFTGraphView::advanceFade (juce::uint32 nowMs)
{
    // Unsigned subtraction stays right when the millisecond counter wraps. At 50 ms per tick the
    // level takes 10 ticks from 0 to 100 and 20 ticks back.
    if (nowMs - processor.getLastBlockTime() < activeWindowMs)
    {
        active = true;
        level = std::max (0.0f, std::min (level + riseStep, maximumLevel));
    }
    else
    {
        active = false;
        if (level > 0.0f)
            level = std::max (level - fallStep, 0.0f);
    }
}

//==============================================================================
void FFTGraphView::resized()
{
    // The trails are drawn 2 pixels inside the view: the image has the size of
    // that area, so painting is a plain blend without resampling.
    const auto w = getWidth() - 2 * imageInset, h = getHeight() - 2 * imageInset;

    if (w > minimumImageSize && h > minimumImageSize && (w != image.getWidth() || h != image.getHeight()))
    {
        // The context draws into the old image, so it goes before that image is replaced.
        // Rescaling keeps the trails, stretched to the new size.
        imageGraphics.reset();
        image = image.rescaled (w, h);
        imageGraphics = std::make_unique<juce::Graphics> (image);
    }

    // A new context has no gradient yet, and the gradient's end depends on the image's width.
    updateColours();
}

void FFTGraphView::lookAndFeelChanged()
{
    resized();
}

void FFTGraphView::updateColours()
{
    // The palette's colour when this view or its look-and-feel has one.
    auto base = juce::Colours::black;
    if (isColourSpecified (backgroundColourId) || getLookAndFeel().isColourSpecified (backgroundColourId))
        base = findColour (backgroundColourId);

    const auto purple = juce::Colours::purple;
    const auto c0 = juce::Colour::fromHSV (purple.getHue(), 0.7f, purple.getBrightness(), 1.0f);
    // The brightness wraps round and lands within 0.2..1: a black base gives 0.6 * 0.8 + 0.2 =
    // 0.68, a base of 0.3 gives 0.92.
    const auto c1 = juce::Colour::fromHSV (c0.getHue(), c0.getSaturation(),
                                           std::fmod (base.getBrightness() + 0.6f, 1.0f) * 0.8f + 0.2f, 1.0f);

    gradient = juce::ColourGradient (c1.withAlpha (0.0f), 0.0f, 0.0f,
                                     c1.withRotatedHue (0.95f), (float) image.getWidth(), 0.0f, false);
    for (int k = 1; k <= 4; ++k)
        gradient.addColour (0.2 * k, c1.withRotatedHue (0.2f * (float) k));

    if (imageGraphics != nullptr)
        imageGraphics->setGradientFill (gradient);
}

//==============================================================================
bool FFTGraphView::buildCurve()
{
    const auto imageW = (float) image.getWidth(), imageH = (float) image.getHeight();
    if (imageW < minimumImageSize || imageH < minimumImageSize)
        return false;

    const auto bands = bandCountForWidth (getWidth());
    const auto* v = processor.getMelSpectrum (bands);

    path.clear();
    path.startNewSubPath (0.0f, 0.0f);
    path.startNewSubPath (0.0f, imageH);

    if (! processor.isSignalPresent())
        return false;

    float largest = 0.0f;
    for (int i = 0; i < bands; ++i)
    {
        // A band value of 4 reaches the top edge. A value of 8 lands one image height above it,
        // and the transform below then halves the curve's height to fit.
        path.lineTo ((float) i, (1.0f - 0.25f * v[i]) * imageH);
        largest = std::max (largest, v[i]);
    }
    path.lineTo ((float) bands, imageH);

    // The start points pin the bounds' left edge and the top and bottom, so
    // the bands span the width and the height changes only for tall peaks.
    const auto bounds = path.getBounds();
    if (largest > 0.0f && bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        path.applyTransform (juce::AffineTransform::translation (-bounds.getX(), -bounds.getY())
                                 .scaled (imageW / bounds.getWidth(), imageH / bounds.getHeight()));
    return true;
}

void FFTGraphView::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (w < minimumPaintSize || h < minimumPaintSize)
        return;

    // The image work runs only while the picture changes: a settled view
    // is blank, and grey trails stay grey.
    if (isMoving())
    {
        const auto built = buildCurve();
        // The old trails fade before the new curve is drawn, so the curve itself enters
        // unweakened.
        multiplyAlphas (image, decay);

        const auto a = level / maximumLevel;
        const auto draws = built && a > 0.0f && imageGraphics != nullptr;
        if (draws)
        {
            imageGraphics->setOpacity (a * fillOpacity);
            imageGraphics->fillPath (path);
            imageGraphics->setOpacity (a);
            imageGraphics->strokePath (path, juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
            framesSinceDrawn = 0;
        }
        else if (framesSinceDrawn < fadeOutFrames && ++framesSinceDrawn == fadeOutFrames)
        {
            // Reached once, on the 35th paint in a row without a curve; the counter then stays at
            // its limit. This same paint shows the cleared image, so repaints can stop afterwards.
            image.clear (image.getBounds());
        }

        if (active)
        {
            greyed = false;
        }
        else if (draws || ! greyed)
        {
            // Curves are drawn in colour, so one drawn while inactive needs greying again;
            // otherwise a single pass lasts until audio returns.
            image.desaturate();
            greyed = true;
        }

        const auto drift = driftForSize (w, h);
        // Moved last, so that the next curve is drawn over trails already shifted. The strip
        // uncovered at the left and bottom keeps its old pixels, which fade with the rest.
        image.moveImageSection (drift.x, -drift.y, 0, 0, image.getWidth(), image.getHeight());
    }

    if (image.getWidth() == w - 2 * imageInset && image.getHeight() == h - 2 * imageInset)
        g.drawImageAt (image, imageInset, imageInset);
    else
        g.drawImage (image, juce::Rectangle<float> ((float) imageInset, (float) imageInset,
                                                    (float) (w - 2 * imageInset), (float) (h - 2 * imageInset)));
}
