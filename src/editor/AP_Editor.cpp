#include "editor/AP_Editor.h"

#include "core/InternalPlugin.h"

AP_Editor::AP_Editor (juce::Component* c, InternalPlugin* p)
    : juce::AudioProcessorEditor (p), plugin (p), content (c)
{
    jassert (content != nullptr);
    addAndMakeVisible (content.get());
    setSize (juce::jmax (1, content->getWidth()), juce::jmax (1, content->getHeight()));
}

AP_Editor::~AP_Editor() = default;

void AP_Editor::resized()
{
    content->setBounds (getLocalBounds());
}
