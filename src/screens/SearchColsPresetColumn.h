#pragma once

#include "screens/ResultFileChecks.h"
#include "screens/SearchCols.h"

/** The right-hand column of the result columns: one row per result of the
    selected pack's list, stacked top to bottom (rows 20 px high, 4 px apart),
    and a "more" button at the foot. Row i shows child i of columnTree. The
    column handles no clicks: the owner (SearchCols) does. Message thread.

    The column is as tall as all its rows, but only the rows that its parent
    shows (and a few beyond) have components: a list of thousands costs no
    more than a screenful, and scrolling moves the components to the rows
    that come into view. Without a parent every row has one. */
class SearchCols::PresetColumn : public ColorShiftingComponent
{
public:
    class PresetItem;

    PresetColumn();
    ~PresetColumn() override;

    /** Shows the children of the node, re-pointing the existing rows by index;
        the marked row keeps its mark. */
    void setItems (const juce::ValueTree& node);

    /** Shows a child added to the shown node, at the child's index; nothing
        for a child without parent, or of another node. */
    void addItem (const juce::ValueTree& child);

    /** Marks the row of the child (the same node) and unmarks every other. */
    void setSelectedItem (const juce::ValueTree& child);

    /** Whether the rows' files are on disk is asked again (a download may
        have finished, a result changed); rows keep what they show until the
        answers come in. */
    void forgetLocalFiles();

    /** Removes every child component (the "more" button too) and every row,
        and forgets what was found of their files. */
    void clear();

    /** The index of the row that is this component, or -1. */
    int indexOfRow (const juce::Component* component) const;

    /** The component of the row, or null when the row is out of view. */
    PresetItem* componentForRow (int row) const;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void moved() override;
    void parentSizeChanged() override;

    static constexpr int rowHeight = 20, rowPitch = 24;

    /** Rows beyond each edge of the view that keep a component. */
    static constexpr int rowsBeyondView = 4;

    juce::ValueTree columnTree, selectedItem;
    juce::TextButton moreButton;

    /** The row components, for rows firstRow, firstRow + 1, ... in order. */
    juce::OwnedArray<PresetItem> items;
    int firstRow = 0;

private:
    int selectedRow = -1;

    // Whether the results' files are on disk, asked as rows come to show them.
    ResultFileChecks fileChecks;

    juce::Range<int> rowsInView() const;
    void refreshFileLooks();
    void placeRows();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetColumn)
};
