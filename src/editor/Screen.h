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
               public juce::DeletedAtShutdown
{
public:
    /** Takes ownership of the window; a window without width is given 300 by
        450. nullptr gives an empty screen that is never shown. */
    explicit Screen (juce::Component* windowToHost);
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

private:
    std::unique_ptr<juce::Component> hostedWindow;
    const bool dims;

    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    /** Stops listening to the window and gives it up without deleting it. */
    void forgetWindow();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Screen)
};
