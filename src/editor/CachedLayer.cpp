/*
 * Runs the stored drawing function and counts its runs; while the image is kept, JUCE calls paint
 * only to refresh that image.
 */
#include "editor/CachedLayer.h"

CachedLayer::CachedLayer (Drawing drawing, bool opaque)
    : draw (std::move (drawing))
{
    setInterceptsMouseClicks (false, false);
    setOpaque (opaque);
    setBufferedToImage (true);
}

void CachedLayer::keepDrawing (bool shouldKeep)
{
    if (shouldKeep != isKeepingDrawing())
        setBufferedToImage (shouldKeep);
}

void CachedLayer::paint (juce::Graphics& g)
{
    ++draws;
    draw (g);
}
