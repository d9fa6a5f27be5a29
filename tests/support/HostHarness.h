#pragma once

#include "HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** Drives the built plug-in bundle as a host does: load, prepare, process,
    automate, get and set state. Message-thread methods unless noted. */
class HostHarness
{
public:
    /** The bundle of this build, or the one FENDRIL_BUNDLE names. */
    static juce::File bundle();

    /** Loads the bundle; check isLoaded() (or getError()) afterwards. */
    explicit HostHarness (double sampleRate = 48000.0, int blockSize = 512);
    ~HostHarness();

    bool isLoaded() const noexcept { return hosted != nullptr; }
    const juce::String& getError() const noexcept { return error; }
    juce::AudioPluginInstance& plugin() { return hosted->get(); }
    const juce::PluginDescription& description() const { return hosted->getDescription(); }

    /** Applies a layout (input and output channel counts) and prepares. */
    bool prepare (int numChannels = 2);

    /** Audio thread side: one block through the plug-in. */
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void process (juce::AudioBuffer<float>& buffer);

    /** Host bypass through the wrapper's bypass parameter. */
    void setBypassed (bool bypassed);

    juce::MemoryBlock getState();
    void setState (const juce::MemoryBlock& state);

    /** A host-side play head with a fixed tempo and a moving position. */
    struct TestPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override;
        double bpm = 128.0;
        juce::int64 samples = 0;
        bool playing = true;
    };

    TestPlayHead playHead;

private:
    double sampleRate;
    int blockSize;
    juce::String error;
    std::unique_ptr<HostedPlugin> hosted;
};

/** Runs the message loop for the given time, so posted calls and timers run. */
void pumpMessages (int milliseconds);

/** Runs the message loop until the condition holds or the time is up; returns the condition. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds);
