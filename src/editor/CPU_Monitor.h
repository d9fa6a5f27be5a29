#pragma once

#include "core/IdlingTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>

class InternalPlugin;

/** The processor's load as a bar with a percentage: the bar jumps up with the
    load and falls back slowly; it turns from green to red above half load.
    Reads the load every 100 ms and repaints when what it shows changes. */
class CPU_Monitor : public juce::Component,
                    private IdlingTimer
{
public:
    explicit CPU_Monitor (InternalPlugin& processor);
    ~CPU_Monitor() override;

    void paint (juce::Graphics&) override;

    /** The held level after the last reading of the load (0..1). */
    float getLevel() const noexcept { return level; }

    /** One reading: the held level follows the load; true when the bar,
        its colour or its text changed. */
    bool update (float load);

    /** The bar's colour for a held level and the load just read. */
    static juce::Colour barColour (float level, float load) noexcept;

    static constexpr int refreshMs = 100;

private:
    InternalPlugin& plugin;
    float level = 0.0f, lastLoad = std::numeric_limits<float>::quiet_NaN();
    juce::String shownText;
    juce::Colour shownColour;
    int shownWidth = -1;

    bool tick() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CPU_Monitor)
};
