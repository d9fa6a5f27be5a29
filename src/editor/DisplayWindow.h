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

    /** Timer ticks since the toast reached the desktop. */
    float getTicks() const noexcept { return ticks; }
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics&) override;

    static constexpr int tickMs = 50, fadeMs = 2000;

private:
    float ticks = 0.0f;
    juce::String text;
    std::unique_ptr<juce::ComponentAnimator> animator;

    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayWindow)
};
