#pragma once

#include "screens/SearchCols.h"

/** The right-hand column of the result columns: one row per result of the
    selected pack's list, stacked top to bottom (rows 20 px high, 4 px apart),
    and a "more" button at the foot. Row i shows child i of columnTree. The
    column handles no clicks: the owner (SearchCols) does. Message thread. */
class SearchCols::PresetColumn : public ColorShiftingComponent
{
public:
    class PresetItem;

    PresetColumn();
    ~PresetColumn() override;

    /** Shows the children of the node, re-pointing the existing rows by index,
        appending rows for new children and deleting the rows left over. */
    void setItems (const juce::ValueTree& node);

    /** Adds a row for a child added to the shown node, at the child's index;
        nothing for a child without parent, of another node, or already shown. */
    void addItem (const juce::ValueTree& child);

    /** Marks the row of the child (the same node) and unmarks every other. */
    void setSelectedItem (const juce::ValueTree& child);

    /** Removes every child component (the "more" button too) and every row. */
    void clear();

    /** The index of the row that is this component, or -1. */
    int indexOfRow (const juce::Component* component) const;

    void paint (juce::Graphics&) override {}
    void resized() override;

    static constexpr int rowHeight = 20, rowPitch = 24;

    juce::ValueTree columnTree, selectedItem;
    juce::TextButton moreButton;
    juce::OwnedArray<PresetItem> items;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetColumn)
};
