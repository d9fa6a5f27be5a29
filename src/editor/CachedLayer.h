#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A still part of a widget that repaints often, as a child of its own: its
    drawing is kept in an image, and a repaint of the widget or of the
    widget's other children blends that image instead of drawing again. The
    owner repaints the layer when what it draws changed; a change of size or
    of look-and-feel redraws it by itself. Clicks go through to the widget.
    Message thread only. */
class CachedLayer : public juce::Component
{
public:
    /** Draws the layer; the graphics context has the layer's coordinates. */
    using Drawing = std::function<void (juce::Graphics&)>;

    /** An opaque layer hides what lies behind it: the widget then need not paint. */
    CachedLayer (Drawing drawing, bool opaque);

    void paint (juce::Graphics&) override;

    /** Whether the drawing is kept in an image (the default). A layer that
        changes at every frame is better drawn straight onto the window:
        keeping it would only add a copy. */
    void keepDrawing (bool shouldKeep);
    bool isKeepingDrawing() const noexcept { return getCachedComponentImage() != nullptr; }

    /** How many times the layer was drawn. */
    int getDrawCount() const noexcept { return draws; }

private:
    Drawing draw;
    int draws = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CachedLayer)
};
