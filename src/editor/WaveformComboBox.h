#pragma once

#include "editor/BV_IconComboBox.h"

/** The wave chooser: an icon chooser whose icons are the oscillator's plain
    wave shapes, four cycles each, in wave-type order (sine, falling ramp,
    rising ramp, triangle, square), then the skin's random-wave icon; so an
    index is a wave type. The icons are built at the first resize to a size
    that is not zero, and kept. */
class WaveformComboBox : public BV_IconComboBox
{
public:
    explicit WaveformComboBox (const juce::String& name);
    ~WaveformComboBox() override;

    void resized() override;

    /** Builds the six icons for the current size; nothing while the width or
        height is zero. */
    void buildWaveIcons();

    static constexpr int numWaves = 6, cyclesShown = 4;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformComboBox)
};
