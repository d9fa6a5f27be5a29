#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** A plug-in bundle loaded through JUCE's VST3 hosting, as a host loads it. */
class HostedPlugin
{
public:
    /** Scans the bundle and creates its first plug-in class. Message thread. */
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle,
                                               double sampleRate,
                                               int blockSize,
                                               juce::String& error);

    juce::AudioPluginInstance& get() noexcept { return *instance; }
    const juce::PluginDescription& getDescription() const noexcept { return description; }

    /** Name, maker, version, category and buses, one per line. */
    juce::String describe() const;

    /** What a host does without an editor: prepares, plays blocks of a sine
        while it automates the first parameters, reads the state and sets it
        back, plays on and releases. Returns a one-line summary. Message thread. */
    juce::String play (int numBlocks);

private:
    HostedPlugin() = default;

    double sampleRate = 48000.0;
    int blockSize = 512;

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
