#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The skinned text combo box: a juce::ComboBox, drawn by the skin, that
    hands every colour set on it down to its parts (its label among them). */
class BV_ComboBox : public juce::ComboBox
{
public:
    /** The combo box is built with the name, then its component name is set
        to "LT combobox". */
    explicit BV_ComboBox (const juce::String& name);
    ~BV_ComboBox() override;

    void colourChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BV_ComboBox)
};
