#pragma once

#include "core/InternalPlugin.h"

/** A main-instance processor with an empty product hook, for benchmarks of
    the framework around the product. */
class BenchProduct : public InternalPlugin
{
public:
    BenchProduct()
        : InternalPlugin (BusesProperties()
                              .withInput ("In", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
        mainInstance = true;
        setPlayHead (&head);
        params.add (new MidiParam (&intPlugEnabled));
        params.add (new MidiParam (&mix));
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
