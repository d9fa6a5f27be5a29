#pragma once

#include "core/MySharedData.h"
#include "dsp/WaveGenerator.h"
#include "params/ParameterValueObject.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class MidiParam;

/** The LFO of one parameter: swings the parameter around a base value once
    per block, at a rate in measures that follows the transport's tempo.

    process() runs on the audio thread; the settings (depth, rate, skew,
    phase) are value objects that widgets bind to, and reach the generator
    through atomics. */
class ParameterAutomator : public ParameterValueObject::Listener,
                           public juce::ChangeBroadcaster
{
public:
    explicit ParameterAutomator (MidiParam& target);
    ~ParameterAutomator() override;

    MidiParam& getTarget() const noexcept { return target; }
    bool isBoundTo (const MidiParam& p) const noexcept { return &target == &p; }

    bool isEnabled() const noexcept { return active.load (std::memory_order_acquire); }
    void setEnabled (bool on);

    float getBaseValue() const noexcept { return baseValue.load (std::memory_order_relaxed); }
    void setBaseValue (float v) noexcept;

    /** Sets the generator's increment from the rate (measures), the tempo and the sample rate. */
    void updateRate() noexcept;

    /** Audio thread, once per block of an automated parameter. */
    void process (int numSamples, juce::AudioPlayHead* hostPlayHead) noexcept;

    void saveState (juce::ValueTree tree) const;
    void loadState (const juce::ValueTree& tree);

    void valueObjectChanged (ParameterValueObject* o) override;

    /** The modulated value for a base, a depth in percent, a wave value and
        the target range's skew. */
    static float modulate (float base, float depthPercent, float wave, float skew) noexcept;

    /** Oscillator frequency for a rate in measures. */
    static double rateToHz (double measures, double bpm, int beatsPerBar) noexcept;

    MySharedData& getSharedData() noexcept { return *sharedData; }

    WaveGenerator generator;
    ParameterValueObject::Ptr depth, rate, skew, phase;

private:
    juce::SharedResourcePointer<MySharedData> sharedData;
    MidiParam& target;
    std::atomic<float> baseValue { 0.0f };
    std::atomic<bool> active { false };
    std::atomic<double> lastBpm { 120.0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterAutomator)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterAutomator)
};
