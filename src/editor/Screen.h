#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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
        the native window is made unmapped, then mapped (which stacks it
        in front; its first paint follows), then the hosted window is brought
        to the front within it. */
    enum class Arrival { atOnce, inSteps };

    /** Takes ownership of the window; a window without width is given 300 by
        450. nullptr gives an empty screen that is never shown. */
    explicit Screen (juce::Component* windowToHost, Arrival arrival = Arrival::atOnce);
    ~Screen() override;

    juce::Component* getHostedWindow() const noexcept { return hostedWindow.get(); }

    /** Every screen alive in the process. */
    static juce::Array<Screen*> getOpenScreens();

    void paint (juce::Graphics&) override;
    void resized() override;
    void childrenChanged() override;
    void childBoundsChanged (juce::Component*) override;

    /** True when it dims the whole main display (a compositor runs). */
    bool dimsTheDisplay() const noexcept { return dims; }

    /** True once the screen is on the display, mapped and in front (at once
        for a screen that arrives at once and has a main display). */
    bool hasArrived() const noexcept { return step == Step::arrived; }

    /** Hides the screen for good: a screen still arriving stops on its way. */
    void leaveTheDisplay();

    /** Out of step with the 5 ms slices of other work (SlicedWork), whose
        ticks would otherwise fall in the same timer message. */
    static constexpr int stepMs = 8;

private:
    enum class Step { makeWindow, prepareImage, show, bringToFront, arrived, nowhere };

    std::unique_ptr<juce::Component> hostedWindow;
    const bool dims;
    Step step = Step::nowhere;

    void timerCallback() override;

    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    /** Stops listening to the window and gives it up without deleting it. */
    void forgetWindow();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Screen)
};
