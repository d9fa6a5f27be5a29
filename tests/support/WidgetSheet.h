#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One of each stock widget that the skin draws, and every skin icon, on a
    sheet in the skin's raised surface colour (10001): the picture the skin tests save and
    the workload of the skin benchmark. Uses the default look-and-feel. */
class WidgetSheet : public juce::Component
{
public:
    WidgetSheet();
    ~WidgetSheet() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int width = 640, height = 440;

    juce::TextButton buttonOff { "Off" }, buttonOn { "On" };
    juce::ToggleButton toggle { "Toggle" };
    juce::Slider linear { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox },
                 twoValue { juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox },
                 vertical { juce::Slider::LinearVertical, juce::Slider::NoTextBox },
                 rotary { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::ComboBox combo { "combo" };
    juce::Label label { "label", "A label" }, password { "password", "hunter2" };
    juce::TextEditor editor { "editor" };
    juce::ScrollBar scrollBar { true };
    juce::TableHeaderComponent header;

    /** Where the icons are drawn: a grid of cells below the widgets. */
    juce::Rectangle<int> getIconCell (int index) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidgetSheet)
};
