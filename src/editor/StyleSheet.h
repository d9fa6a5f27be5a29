#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The skin: JUCE's default look-and-feel for every widget of the process. */
class StyleSheet : public juce::LookAndFeel_V4,
                   public juce::DeletedAtShutdown
{
public:
    StyleSheet();
    ~StyleSheet() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyleSheet)
};
