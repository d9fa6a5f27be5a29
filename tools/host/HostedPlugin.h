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

private:
    HostedPlugin() = default;

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
