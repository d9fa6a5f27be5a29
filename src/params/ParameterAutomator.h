#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

class MidiParam;

/** The LFO of one parameter. The parameter's value path writes its base
    value while it is automated. */
class ParameterAutomator
{
public:
    explicit ParameterAutomator (MidiParam& target);
    ~ParameterAutomator();

    MidiParam& getTarget() const noexcept { return target; }
    bool isBoundTo (const MidiParam& p) const noexcept { return &target == &p; }

    bool isEnabled() const noexcept { return enabled.load (std::memory_order_acquire); }
    void setEnabled (bool shouldBeEnabled) noexcept { enabled.store (shouldBeEnabled, std::memory_order_release); }

    float getBaseValue() const noexcept { return baseValue.load (std::memory_order_relaxed); }
    void setBaseValue (float v) noexcept;

    void saveState (juce::ValueTree tree) const;
    void loadState (const juce::ValueTree& tree);

private:
    MidiParam& target;
    std::atomic<bool> enabled { false };
    std::atomic<float> baseValue { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterAutomator)
};
