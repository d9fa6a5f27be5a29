#pragma once

#include "core/MySharedData.h"
#include "params/ObjectWithParamArray.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The framework's base processor: the product and the processors it embeds
    derive from it. It answers the host-facing parts of juce::AudioProcessor
    that every product shares and declares the hooks through which a product
    supplies its audio, its editor content and its extra state. */
class InternalPlugin : public juce::AudioPluginInstance,
                       public juce::ChangeBroadcaster,
                       public ObjectWithParamArray,
                       public juce::AudioProcessorParameter::Listener
{
public:
    explicit InternalPlugin (const BusesProperties& buses);
    ~InternalPlugin() override;

    //==============================================================================
    /** Starts the load-save thread with the settings job, once, on the main instance. */
    void loadSettingsOnce();

    /** Hands the parameters of the list that the host does not have yet to
        the JUCE processor and listens to them. */
    void registerParameters();

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool) override {}

    //==============================================================================
    const juce::String getName() const override { return "Plugin"; }

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioPluginInstance::processBlock;
    using juce::AudioPluginInstance::processBlockBypassed;

    bool isBusesLayoutSupported (const BusesLayout&) const override;
    void fillInPluginDescription (juce::PluginDescription&) const override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}

    const juce::String getInputChannelName (int index) const override  { return juce::String (index + 1); }
    const juce::String getOutputChannelName (int index) const override { return juce::String (index + 1); }
    bool isInputChannelStereoPair (int) const override  { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }

    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    //==============================================================================
    // Hooks for products.
    virtual bool isLoading() const { return false; }
    virtual bool isSaving() const { return false; }
    virtual void prepareAudio (double sampleRate, int blockSize) = 0;
    virtual void processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) = 0;
    virtual juce::Component* createUIComponent() = 0;

    //==============================================================================
    MySharedData& getSharedData() noexcept { return *sharedData; }
    float getProcessorLoad() const noexcept { return processorLoad.load (std::memory_order_relaxed); }

    bool mainInstance = false;
    int uniqueId = -1;

protected:
    juce::SharedResourcePointer<MySharedData> sharedData;
    std::atomic<float> processorLoad { 0.0f };

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (InternalPlugin)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalPlugin)
};
