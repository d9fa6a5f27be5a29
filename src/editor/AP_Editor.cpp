#include "editor/AP_Editor.h"

#include "core/InternalPlugin.h"
#include "editor/SkinPalette.h"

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

bool AP_Editor::isLightTheme()
{
    const auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
    const auto theme = lf.isColourSpecified (SkinPalette::themeColourId) ? lf.findColour (SkinPalette::themeColourId)
                                                                          : juce::Colours::black;
    return theme.getBrightness() >= 0.5f;
}
