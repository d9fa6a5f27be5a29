#pragma once

#include "editor/BV_ComboBox.h"
#include "editor/BV_IconComboBox.h"
#include "editor/ColorShifter.h"
#include "editor/CustomMenuItem.h"
#include "editor/DisplayWindow.h"
#include "editor/SettingsWindow.h"
#include "editor/WaveformComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A panel that takes the hue drift: it shifts its colours first in its
    paint, then fills itself in its panel colour (10001) with an accent frame
    (10005), as the editor's own panels do. */
struct ShiftingPanel : ColorShiftingComponent
{
    void paint (juce::Graphics&) override;
};

/** A chain of shifting panels, each inside the previous one and inset on
    every side; the first is the outermost. */
struct NestedPanels
{
    NestedPanels (int depth, juce::Rectangle<int> bounds, int inset);
    ShiftingPanel& outermost() { return *panels.getFirst(); }

    juce::OwnedArray<ShiftingPanel> panels;
};

/** The editor's own widgets and windows on one sheet, in the skin's raised
    surface colour like WidgetSheet and of the same size: the text, icon and
    wave choosers, menu rows in their states, a settings window with nested
    shifting panels, a toast and the colour editor. The picture the window and
    widget tests save and the workload of the colour benchmarks. Uses the
    default look-and-feel; nothing is put on the desktop. */
class EditorWidgetSheet : public juce::Component
{
public:
    EditorWidgetSheet();
    ~EditorWidgetSheet() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int width = 640, height = 440;

    BV_ComboBox combo { "combo" };
    BV_IconComboBox filterType { "filter type" };
    WaveformComboBox waveType { "wave type" };
    juce::OwnedArray<CustomMenuItem> menuRows;
    std::unique_ptr<SettingsWindow> window;
    std::unique_ptr<DisplayWindow> toast;
    std::unique_ptr<ColorShifter> colourEditor;

    juce::Rectangle<int> getMenuArea() const { return { 10, 64, 170, 4 * CustomMenuItem::idealHeight + 8 }; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorWidgetSheet)
};
