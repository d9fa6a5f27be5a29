#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KeptDrawing;

/** A temporary desktop window over the main display's user area that dims it
    and hosts one window (as a rule a SettingsWindow) centred on it. Where the
    display has no compositing manager, which would draw the dimming opaque,
    the screen covers only its window, centred on the main display, and
    follows the window's size.

    Callers create it with `new` and forget it: the screen lives exactly as
    long as the hosted window stays with it. When the window is hidden the
    screen deletes itself and the window; when the window is deleted, or taken
    away by another parent (moved onto the desktop), the screen deletes only
    itself. Where there is no main display it shows nothing and waits for the
    window to go. Message thread only. */
class Screen : public juce::Component,
               private juce::ComponentListener,
               private juce::Timer,
               public juce::DeletedAtShutdown
{
public:
    /** How the screen reaches the display: at once, in its constructor, or
        in steps, each at a timer tick of its own, so that no single message
        holds the message thread for long (a window with a large content):
        the screen is placed (which asks whether the display composites);
        the native window is made unmapped; its first drawing is made while
        it is unmapped, a band at a tick, and the hosted window keeps it
        (KeptDrawing); then the window is mapped (which stacks it in front;
        its first paint after that only copies what was kept), then the
        hosted window is brought to the front within it; once the mapped
        window has been painted, nothing is kept any more. */
    enum class Arrival { atOnce, inSteps };

    /** Takes ownership of the window; a window without width is given 300 by
        450. nullptr gives an empty screen that is never shown. */
    explicit Screen (juce::Component* windowToHost, Arrival arrival = Arrival::atOnce);
    ~Screen() override;

    juce::Component* getHostedWindow() const noexcept { return hostedWindow.get(); }

    /** Every screen alive in the process. */
    static juce::Array<Screen*> getOpenScreens();

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void childrenChanged() override;
    void childBoundsChanged (juce::Component*) override;

    /** True when it dims the whole main display (a compositor runs); known
        once placed (at once, or at the first step of an arrival in steps). */
    bool dimsTheDisplay() const noexcept { return dims; }

    /** True once the screen is on the display, mapped and in front (at once
        for a screen that arrives at once and has a main display). A screen
        arriving in steps lets go of its kept drawing a little later. */
    bool hasArrived() const noexcept { return step == Step::letGoOfDrawing || step == Step::arrived; }

    /** How many bands of the first drawing have been asked for so far (a
        screen arriving in steps); the last one asked for may still be
        waiting for its paint. */
    int getBandsDrawn() const noexcept { return bandsDrawn; }

    /** Hides the screen for good: a screen still arriving stops on its way. */
    void leaveTheDisplay();

    /** Out of step with the 5 ms slices of other work (SlicedWork), whose
        ticks would otherwise fall in the same timer message. */
    static constexpr int stepMs = 8;

    /** The most pixels a band of the first drawing covers (whole rows), but
        for screens so large that they would need more than a dozen bands. */
    static constexpr int pixelsPerBand = 48 * 1024;

private:
    enum class Step { place, makeWindow, drawBands, show, bringToFront, letGoOfDrawing, arrived, nowhere };

    std::unique_ptr<juce::Component> hostedWindow;
    bool dims = false;
    Step step = Step::nowhere;
    int bandsDrawn = 0, ticksWaited = 0;
    bool painted = true;
    KeptDrawing* keptDrawing = nullptr;

    void timerCallback() override;

    /** Takes its place on the main display (all of it when it dims, else
        just around its window); false when there is no main display. */
    bool place();

    /** Draws the next band of the first drawing; true once every band is drawn. */
    bool drawNextBand();

    /** Ends the keeping of the window's drawing once the mapped window was
        painted (or a few ticks have passed); true once done. */
    bool letGoOfDrawing();
    void releaseKeptDrawing();

    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    /** Stops listening to the window and gives it up without deleting it. */
    void forgetWindow();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Screen)
};
