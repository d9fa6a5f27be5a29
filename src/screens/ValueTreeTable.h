#pragma once

#include "editor/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The result table of a search screen: a table whose rows are the children
    of one tree and whose columns are chosen property keys of those rows.

    It keeps one focused row, as a copy, as the only child of `focusedItem`;
    a double click on a row focuses it and broadcasts a change (the screen
    then loads that preset). The browser keeps it hidden. Message thread only. */
class ValueTreeTable : public ColorShiftingComponent,
                       public juce::ChangeBroadcaster,
                       private juce::TableListBoxModel
{
public:
    explicit ValueTreeTable (juce::ValueTree rows);
    ~ValueTreeTable() override;

    /** One column per key, in this order, replacing the columns there were. */
    void setColumns (const juce::StringArray& keys);

    /** Puts a copy of the row into `focusedItem`; broadcasts when asked to. */
    void setFocusedItem (const juce::ValueTree& row, bool broadcast);

    /** The copy of the focused row, or the empty `focusedItem` tree. */
    juce::ValueTree getFocusedItem() const;

    void resized() override;

    juce::ValueTree tree;
    juce::TableListBox listBox;
    juce::ValueTree focusedItem { "focusedItem" };

private:
    juce::StringArray columnKeys;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    void cellClicked (int row, int column, const juce::MouseEvent&) override;
    void cellDoubleClicked (int row, int column, const juce::MouseEvent&) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeTable)
};
