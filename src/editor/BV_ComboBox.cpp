/*
 * Gives the combo box a fixed component name and copies its explicit colours to its child
 * components.
 */
#include "editor/BV_ComboBox.h"

BV_ComboBox::BV_ComboBox (const juce::String& name)
    : juce::ComboBox (name)
{
    setName ("LT combobox");
}

BV_ComboBox::~BV_ComboBox() = default;

void BV_ComboBox::colourChanged()
{
    juce::ComboBox::colourChanged();

    for (auto* child : getChildren())
        copyAllExplicitColoursTo (*child);
}
