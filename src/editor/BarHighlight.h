#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The soft highlight that the editor's layout lays over everything it
    shows: white at a tenth near a point halfway between the layout's centre
    and the centre of its display, fading out, then veiling the far corners
    with the background colour.

    It covers every widget, so every repaint of any widget blends it again.
    At one device pixel per unit it is drawn once into an image for each
    size, place on the screen and colour, and blended from there; at other
    scales it is filled directly, at the device's resolution. Message thread
    only. */
class BarHighlight
{
public:
    /** Blends the highlight over area (the layout's bounds); toScreenCentre
        runs from the layout's centre to its display's centre. */
    void paint (juce::Graphics&, juce::Rectangle<int> area, juce::Point<float> toScreenCentre, juce::Colour background);

    /** How many times the image has been drawn: once per change. */
    int getImagesDrawn() const noexcept { return imagesDrawn; }

    static void fill (juce::Graphics&, juce::Rectangle<int> area, juce::Point<float> toScreenCentre, juce::Colour background);

private:
    juce::Image image;
    juce::Rectangle<int> drawnArea;
    juce::Point<float> drawnVector;
    juce::Colour drawnBackground;
    int imagesDrawn = 0;
};
