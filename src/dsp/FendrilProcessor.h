#pragma once

#include "core/InternalPlugin.h"

/** The product: a stereo filter whose cutoff a tempo-aware LFO sweeps. */
class FendrilProcessor : public InternalPlugin
{
public:
    FendrilProcessor();
    ~FendrilProcessor() override;

    const juce::String getName() const override { return "Fendril"; }

    void prepareAudio (double sampleRate, int blockSize) override;
    void processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    juce::Component* createUIComponent() override;

private:
    void createParameters();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FendrilProcessor)
};
