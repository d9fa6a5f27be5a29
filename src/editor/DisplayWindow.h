#pragma once

#include "editor/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A toast: a small box of text in the middle of the main display that
    shrinks, darkens and fades away over two seconds, then deletes itself.
    Created with `new` and forgotten (showMessageWindow does that); it
    ignores the mouse and the keyboard. Message thread only. */
class DisplayWindow : public ColorShiftingComponent,
                      private juce::Timer,
                      public juce::DeletedAtShutdown
{
public:
    explicit DisplayWindow (const juce::String& text);
    ~DisplayWindow() override;

    /** The toast's size for a text: 15 per character (code point) plus 80, by 60. */
    static juce::Rectangle<int> sizeFor (const juce::String& text);

    /** Timer ticks since the toast was shown on the desktop. */
    float getTicks() const noexcept { return ticks; }
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics&) override;

    static constexpr int tickMs = 50, fadeMs = 2000;

private:
    /** Going onto the display is done in steps, each at a timer tick of its
        own, so that no single message holds the message thread for long: the
        text is drawn off-screen soon after construction (the first use of the
        typeface and its glyphs), the native window is made unmapped at the
        first regular tick (its round trips to the window system) and mapped
        a short step later (its first paint follows), when the fade starts.
        Calls posted from one step would not do: the event loop runs every
        message posted meanwhile in the same pass. */
    enum class Step { prepare, makeWindow, show, fading };
    static constexpr int stepMs = 10;

    float ticks = 0.0f;
    juce::String text;
    std::unique_ptr<juce::ComponentAnimator> animator;
    Step step = Step::prepare;

    void timerCallback() override;

    void prepareGlyphs();
    void makeHiddenWindow();
    void showAndFade();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayWindow)
};
