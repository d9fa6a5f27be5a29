/*
 * Builds a fixed sheet of widgets in preset states and paints the icon grid beneath them. The
 * constructor sets values, makes the widgets visible children and sizes the sheet last, which runs
 * resized() to place them. paint() fills the background and draws each icon in the cell that
 * getIconCell() gives; the positions are constants, so the layout ignores the actual size.
 */
#include "support/WidgetSheet.h"

#include "editor/PaintHelpers.h"
#include "editor/SkinIcons.h"
#include "editor/SkinPalette.h"
#include "editor/StyleSheet.h"

namespace
{
    // 21 columns of 30 pixels, plus the 5 pixel left margin, end at 635, inside the width of 640.
    // The grid starts below the vertical slider and scroll bar, whose bottoms are at 210.
    constexpr int iconColumns = 21, iconCell = 30, iconTop = 230;
}

WidgetSheet::WidgetSheet()
{
    buttonOn.setClickingTogglesState (true);
    buttonOn.setToggleState (true, juce::dontSendNotification);

    // Ranges come before values here and below, because a value is clamped to the range in force
    // when it is set.
    linear.setRange (0.0, 1.0);
    linear.setValue (0.5);
    twoValue.setRange (0.0, 1.0);
    twoValue.setMinAndMaxValues (0.25, 0.75, juce::dontSendNotification);
    vertical.setRange (0.0, 1.0);
    vertical.setValue (0.3);
    rotary.setRange (0.0, 1.0);
    rotary.setValue (0.7);

    combo.addItemList ({ "First", "Second" }, 1);

    editor.setText ("Some text");
    scrollBar.setRangeLimits (0.0, 100.0);
    scrollBar.setCurrentRange (0.0, 50.0);
    header.addColumn ("name", 1, 120);
    header.addColumn ("user_Name", 2, 120);
    header.setSortColumnId (1, true);

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &buttonOff, &buttonOn, &toggle, &linear, &twoValue, &vertical, &rotary,
             &combo, &label, &password, &editor, &scrollBar, &header })
        addAndMakeVisible (c);

    setSize (width, height);
}

WidgetSheet::~WidgetSheet() = default;

void WidgetSheet::resized()
{
    buttonOff.setBounds (10, 10, 100, 30);
    buttonOn.setBounds (120, 10, 100, 30);
    toggle.setBounds (230, 10, 100, 30);
    combo.setBounds (340, 10, 150, 24);
    linear.setBounds (10, 50, 200, 24);
    twoValue.setBounds (10, 84, 200, 24);
    label.setBounds (230, 50, 120, 24);
    password.setBounds (230, 84, 120, 24);
    editor.setBounds (360, 50, 150, 24);
    vertical.setBounds (520, 10, 40, 200);
    rotary.setBounds (570, 10, 60, 60);
    scrollBar.setBounds (600, 80, 10, 130);
    header.setBounds (10, 120, 300, 24);
}

juce::Rectangle<int> WidgetSheet::getIconCell (int index) const
{
    // Cells fill row by row: index 22 is column 1, row 1, so its corner is (35, 260).
    return { 5 + (index % iconColumns) * iconCell, iconTop + (index / iconColumns) * iconCell, iconCell, iconCell };
}

void WidgetSheet::paint (juce::Graphics& g)
{
    g.fillAll (findSkinColour (*this, SkinPalette::raisedColourId));

    auto* skin = StyleSheet::getDefault();
    // Without a default skin the sheet still shows its background and widgets, just no icons.
    if (skin == nullptr)
        return;

    for (int i = 0; i < SkinIcons::numIcons; ++i)
        skin->getIcon (i).drawWithin (g, getIconCell (i).reduced (5).toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
