#include "editor/KeptDrawing.h"

namespace
{
    /** The clip region is read a strip of rows at a time: its bounds alone
        would take in far more than a band and a few stray pixels. Strips
        span the whole width, so that no row is drawn in pieces whose
        anti-aliased edges would differ from a row drawn at once. */
    constexpr int stripRows = 16;
}

KeptDrawing::KeptDrawing (juce::Component& c) : owner (c) {}

juce::RectangleList<int> KeptDrawing::findMissingParts (const juce::Graphics& g, juce::Rectangle<int> bounds) const
{
    const auto clip = g.getClipBounds().getIntersection (bounds);
    juce::RectangleList<int> missing;

    for (int y = clip.getY(); y < clip.getBottom(); y += stripRows)
    {
        const auto strip = juce::Rectangle<int> (bounds.getX(), y, bounds.getWidth(), stripRows).getIntersection (bounds);
        if (g.clipRegionIntersects (strip) && ! kept.containsRectangle (strip))
            missing.add (strip);
    }

    missing.subtract (kept);
    return missing;
}

bool KeptDrawing::holds (juce::Rectangle<int> area) const
{
    return ! lettingGo && kept.containsRectangle (area.getIntersection (owner.getLocalBounds()));
}

void KeptDrawing::letGo()
{
    releaseResources();
    lettingGo = true;
}

void KeptDrawing::paint (juce::Graphics& g)
{
    if (lettingGo)
    {
        owner.paintEntireComponent (g, false);
        return;
    }

    const auto bounds = owner.getLocalBounds();
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto imageBounds = bounds * pixelScale;

    if (image.isNull() || image.getBounds() != imageBounds || ! juce::approximatelyEqual (scale, pixelScale))
    {
        // Untouched pages: each part's memory is first written when that part is drawn.
        image = juce::Image (juce::Image::ARGB, juce::jmax (1, imageBounds.getWidth()), juce::jmax (1, imageBounds.getHeight()), true);
        scale = pixelScale;
        kept.clear();
    }

    const auto missing = findMissingParts (g, bounds);

    if (! missing.isEmpty())
    {
        juce::Graphics drawing (image);
        auto& context = drawing.getInternalContext();
        context.addTransform (juce::AffineTransform::scale (scale));
        context.clipToRectangleList (missing);

        // Parts drawn again start from transparency, as a fresh window does.
        context.setFill (juce::Colours::transparentBlack);
        for (const auto& part : missing)
            context.fillRect (part, true);
        context.setFill (juce::Colours::black);

        owner.paintEntireComponent (drawing, true);
        kept.add (missing);
    }

    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale), false);
}

bool KeptDrawing::invalidateAll()
{
    kept.clear();
    return true;
}

bool KeptDrawing::invalidate (const juce::Rectangle<int>& area)
{
    kept.subtract (area);
    return true;
}

void KeptDrawing::releaseResources()
{
    image = {};
    kept.clear();
}
