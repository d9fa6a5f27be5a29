#pragma once

#include "core/InternalPlugin.h"

/** A main-instance processor with an empty product hook, for benchmarks of
    the framework around the product. */
class BenchProduct : public InternalPlugin
{
public:
    /** extraParams more parameters "P0", "P1"... are registered after "Enabled" and "Mix". */
    explicit BenchProduct (int extraParams = 0)
        : InternalPlugin (BusesProperties()
                              .withInput ("In", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
        mainInstance = true;
        setPlayHead (&head);
        params.add (new MidiParam (&intPlugEnabled));
        params.add (new MidiParam (&mix));
        for (int i = 0; i < extraParams; ++i)
            params.add (new MidiParam ("P" + juce::String (i), juce::NormalisableRange<float> (0.0f, 1.0f)));
        registerParameters();
    }

    ~BenchProduct() override { stopLoadSaveThread(); }

    const juce::String getName() const override { return "Bench"; }
    void prepareAudio (double, int) override {}
    void processAudio (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::Component* createUIComponent() override { return nullptr; }

    struct Head : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return PositionInfo(); }
    } head;
};
