#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class InternalPlugin;

/** The plug-in editor: the product's content below the framework's top bar. */
class AP_Editor : public juce::AudioProcessorEditor
{
public:
    /** Takes ownership of content. */
    AP_Editor (juce::Component* content, InternalPlugin* processor);
    ~AP_Editor() override;

    void resized() override;

    juce::Component* getContent() const noexcept { return content.get(); }

    /** True when the default look-and-feel's theme colour (10021) has a
        brightness of at least 0.5; a look-and-feel without it reads as dark. */
    static bool isLightTheme();

private:
    InternalPlugin* plugin;
    std::unique_ptr<juce::Component> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AP_Editor)
};
