#pragma once

#include "core/MySharedData.h"
#include "params/MidiParam.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The channel strip of a processor's output: volume, pan, mute and solo,
    applied as a left and a right gain that ramp from block to block. */
class AudioNode : public juce::Value::Listener
{
public:
    AudioNode();
    ~AudioNode() override;

    /** Audio thread: sets the gain targets from Volume, Pan and Mute. */
    void updateGains() noexcept;

    /** Audio thread: scales channel 0 by the left gain and channel 1 by the right. */
    void applyGains (juce::AudioBuffer<float>& buffer) noexcept;

    void saveState (juce::ValueTree tree);
    void loadState (juce::ValueTree tree);

    /** Linear pan factors for a position p in 0..1 (0.5 = centre, unity gain). */
    static std::pair<float, float> panGains (float p) noexcept;

    void valueChanged (juce::Value&) override {}

    juce::SharedResourcePointer<MySharedData> sharedData;
    std::unique_ptr<MidiParam> volume, pan, solo, mute;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> leftGain, rightGain;

private:
    static float valueOf (const MidiParam& p, const ParameterValueObject* held) noexcept;

    // What updateGains last worked the gains out from (audio thread).
    struct Settings
    {
        float mute, pan, volume, panStart, panEnd, panInterval, panSkew;
        int rampLength;
    };

    Settings lastSettings {};
    ParameterValueObject::Ptr volumeValues, panValues, muteValues;
    float lastLeft = 0.0f, lastRight = 0.0f;
    bool gainsKnown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioNode)
};
