#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** The processor's load as a bar with a percentage: the bar jumps up with the
    load and falls back slowly; it turns from green to red above half load.
    Repaints every 100 ms. */
class CPU_Monitor : public juce::Component,
                    private juce::Timer
{
public:
    explicit CPU_Monitor (InternalPlugin& processor);
    ~CPU_Monitor() override;

    void paint (juce::Graphics&) override;

    /** The held level after a repaint that read `load` (0..1). */
    float getLevel() const noexcept { return level; }

    /** The bar's colour for a held level and the load just read. */
    static juce::Colour barColour (float level, float load) noexcept;

    static constexpr int refreshMs = 100;

private:
    InternalPlugin& plugin;
    float level = 0.0f;

    void timerCallback() override { repaint(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CPU_Monitor)
};
