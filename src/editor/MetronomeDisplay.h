#pragma once

#include "core/IdlingTimer.h"
#include "core/MySharedData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

/** The beats of the current bar as a row of boxes that fills up through the
    bar, read from the process-wide transport every 50 ms; repainted when the
    beat or the bar's length changes. */
class MetronomeDisplay : public juce::Component,
                         private IdlingTimer
{
public:
    MetronomeDisplay();
    ~MetronomeDisplay() override;

    void paint (juce::Graphics&) override;

    /** The time signature's numerator, or 4 when the position has none or a
        numerator of 0 or less (a host may report either). */
    static int beatsPerBar (const juce::AudioPlayHead::PositionInfo&) noexcept;

    /** The 1-based beat of the bar that the position lies in, counting from
        the quarter note truncated to single precision; the remainder keeps the
        sign of the position, so positions before zero give 0 or less. */
    static int currentBeat (const juce::AudioPlayHead::PositionInfo&) noexcept;

    static constexpr int refreshMs = 50;

private:
    juce::SharedResourcePointer<MySharedData> sharedData;

    int shownBeats = -1, shownBeat = -1; // -1: nothing shown

    /** The bar's length and beat that paint shows now; (-1, -1) for none. */
    std::pair<int, int> beatsToShow() const;
    bool tick() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeDisplay)
};
