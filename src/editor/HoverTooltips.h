#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The plug-in's tooltips, shown by a tooltip window that exists only while
    the pointer is over one of the plug-in's windows.

    A juce::TooltipWindow without a parent serves every window on the
    desktop, but for as long as it lives it runs a timer of its own and makes
    juce::Desktop ask the window system where the pointer is ten times a
    second, also while the pointer is far away and nothing else moves. Here
    the pointer's own events over any of the plug-in's windows (entering,
    moving, pressing) make the tooltip window, and leaving the last of them
    drops it, with any tip it shows.

    Every window of the plug-in on the desktop is watched, the ones opened
    later from the first pointer event after they appear (the pointer leaves
    a watched window to reach them, or the window opens over it) or when the
    owner asks (watchWindows). Message thread, like the components it
    watches. */
class HoverTooltips : private juce::MouseListener,
                      private juce::AsyncUpdater
{
public:
    /** Watches the owner and everything in it from now on; the tips appear
        after the pointer has rested delayMs on a component that has one. */
    HoverTooltips (juce::Component& owner, int delayMs);
    ~HoverTooltips() override;

    /** Watches the windows on the desktop that are not watched yet. */
    void watchWindows();

    /** The tooltip window while the pointer is over a watched window, else nullptr. */
    juce::TooltipWindow* getWindow() const noexcept { return window.get(); }

private:
    const int delay;
    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    std::unique_ptr<juce::TooltipWindow> window;

    void watch (juce::Component&);
    void pointerInside();

    void mouseEnter (const juce::MouseEvent&) override { pointerInside(); }
    void mouseMove (const juce::MouseEvent&) override { pointerInside(); }
    void mouseDown (const juce::MouseEvent&) override { pointerInside(); }
    void mouseUp (const juce::MouseEvent&) override { pointerInside(); }
    void mouseExit (const juce::MouseEvent&) override;

    /** Drops the window once the pointer is over none of the plug-in's windows. */
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE (HoverTooltips)
};
