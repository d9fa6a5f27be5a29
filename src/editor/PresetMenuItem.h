#pragma once

#include "core/MySharedData.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One preset in the top bar's preset menu: its name (and, in debug mode, the
    version it was saved with) on a dark row whose grey tone turns toward
    green for store presets the user owns or that are free. A click on the
    row chooses it. */
class PresetMenuItem : public juce::PopupMenu::CustomComponent,
                       private juce::ValueTree::Listener
{
public:
    explicit PresetMenuItem (juce::ValueTree presetEntry);
    ~PresetMenuItem() override;

    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    /** The text colour for an entry, before the position's hue drift. */
    static juce::Colour textColourFor (const juce::ValueTree& entry, juce::Colour skinText, float hueTurn);

    /** The row's text: the name, and " : " with the version in debug mode. */
    juce::String getText() const;

    static constexpr int idealWidth = 170, idealHeight = 20;

private:
    juce::ValueTree presetEntry;
    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetMenuItem)
};
