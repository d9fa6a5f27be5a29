#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A transient message: shows its text on top of everything, shrinks and
    fades out over two seconds, then deletes itself. */
class DisplayWindow : public juce::Component,
                      private juce::Timer,
                      public juce::DeletedAtShutdown
{
public:
    explicit DisplayWindow (const juce::String& text);
    ~DisplayWindow() override;

    void paint (juce::Graphics&) override;

private:
    juce::String text;
    juce::uint32 startMs;
    juce::Rectangle<int> startBounds;

    static constexpr int fadeMs = 2000;

    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayWindow)
};
