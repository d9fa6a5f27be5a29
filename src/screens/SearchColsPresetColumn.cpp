/*
 * Shows a long list of results with components for only the rows near the view. The column's
 * height follows the number of children of columnTree, and placeRows, run whenever the column is
 * resized or moved or its parent changes size, fits the components to the visible range. They
 * stand for consecutive rows, so row r is items[r - firstRow]. The selection is held as an entry
 * and an index outside the components and thus survives scrolling.
 */
#include "screens/SearchColsPresetColumn.h"

#include "screens/SearchColsPresetItem.h"

#include <algorithm>
#include <cstdlib>

SearchCols::PresetColumn::PresetColumn()
    : fileChecks ([this] { refreshFileLooks(); })
{
    setName ("results");
    moreButton.setButtonText ("more");
    moreButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff008000));
}

SearchCols::PresetColumn::~PresetColumn() = default;

void SearchCols::PresetColumn::setItems (const juce::ValueTree& node)
{
    columnTree = node;

    // The mark stays at its index, not with its entry: row 3 stays marked in a new list unless
    // that list has 3 rows or fewer. getChild (-1) gives an invalid tree, so no entry is selected
    // then.
    if (selectedRow >= node.getNumChildren())
        selectedRow = -1;
    selectedItem = node.getChild (selectedRow);

    // Called directly because a list of equal length leaves the bounds unchanged, and the rows
    // must still be pointed at the new entries.
    resized();
    repaint();
}

void SearchCols::PresetColumn::addItem (const juce::ValueTree& child)
{
    // Trees compare equal only when they refer to the same node; one with equal content does not
    // pass.
    const auto parent = child.getParent();
    if (! parent.isValid() || parent != columnTree)
        return;

    // The mark follows its result down.
    selectedRow = selectedItem.isValid() ? columnTree.indexOf (selectedItem) : -1;

    resized();
    repaint();
}

void SearchCols::PresetColumn::setSelectedItem (const juce::ValueTree& child)
{
    // An entry that is not a child of the shown node gives -1, which clears the selection.
    selectedRow = child.isValid() ? columnTree.indexOf (child) : -1;
    selectedItem = selectedRow >= 0 ? child : juce::ValueTree();

    for (int k = 0; k < items.size(); ++k)
        items.getUnchecked (k)->selected = selectedRow >= 0 && firstRow + k == selectedRow;

    repaint();
}

void SearchCols::PresetColumn::clear()
{
    // Answers about files hold for the results shown until now.
    fileChecks.forgetAll();
    // Takes the "more" button off as well; resized adds it again when it finds it without this
    // parent.
    removeAllChildren();
    items.clear();
    columnTree = {};
    selectedItem = {};
    selectedRow = -1;
    firstRow = 0;
}

int SearchCols::PresetColumn::indexOfRow (const juce::Component* component) const
{
    for (int k = 0; k < items.size(); ++k)
        if (items.getUnchecked (k) == component)
            return firstRow + k;

    return -1;
}

void SearchCols::PresetColumn::forgetLocalFiles()
{
    fileChecks.forgetAll();
    refreshFileLooks();
}

void SearchCols::PresetColumn::refreshFileLooks()
{
    for (auto* row : items)
        row->refreshFileLook();
}

SearchCols::PresetColumn::PresetItem* SearchCols::PresetColumn::componentForRow (int row) const
{
    // OwnedArray gives null for an index outside its range, negative ones included, so rows out of
    // view need no test.
    return items[row - firstRow];
}

void SearchCols::PresetColumn::resized()
{
    const auto w = getWidth();
    const auto numRows = columnTree.getNumChildren();

    if (moreButton.getParentComponent() != this)
        addChildComponent (moreButton);

    moreButton.setVisible (true);
    // Three rows put the button at y 80, its bottom at 100 and the column's height at 116.
    moreButton.setBounds (0, rowPitch * numRows + 8, w, rowHeight);

    // A changed height calls resized again from here; that inner pass arrives at the same bounds
    // and goes no deeper.
    setBounds (getX(), getY(), w, moreButton.getBottom() + 16);
    placeRows();
}

void SearchCols::PresetColumn::moved()             { placeRows(); }
void SearchCols::PresetColumn::parentSizeChanged() { placeRows(); }

juce::Range<int> SearchCols::PresetColumn::rowsInView() const
{
    auto area = getLocalBounds();
    if (auto* parent = getParentComponent())
        area = area.getIntersection (getLocalArea (parent, parent->getLocalBounds()));

    const auto numRows = columnTree.getNumChildren();
    // With the column at y -240 in a parent 200 high, the view spans 240 to 440: first is 10 - 4 =
    // 6 and last is 18 + 1 + 4 = 23, excluded. Both are held within the list.
    const auto first = juce::jlimit (0, numRows, area.getY() / rowPitch - rowsBeyondView);
    const auto last = juce::jlimit (first, numRows, area.getBottom() / rowPitch + 1 + rowsBeyondView);
    return { first, last };
}

/** Gives each row in view a component, reusing the ones there are: a row that
    stays in view keeps its component, and a component that comes to show
    another result starts without hover. */
void SearchCols::PresetColumn::placeRows()
{
    const auto rows = rowsInView();
    const auto w = getWidth();

    // Components of rows that stay in view move with them.
    const auto shift = rows.getStart() - firstRow;
    // Going from first row 6 to 8 moves the two leading components to the end, where they serve
    // rows newly in view; scrolling up turns the other way. When the shift is as large as the
    // array no row stays, and order does not matter.
    if (std::abs (shift) < items.size())
        std::rotate (items.begin(), shift > 0 ? items.begin() + shift : items.end() + shift, items.end());

    firstRow = rows.getStart();

    while (items.size() > rows.getLength())
    {
        removeChildComponent (items.getLast());
        items.removeLast();
    }

    for (int k = 0; k < rows.getLength(); ++k)
    {
        const auto row = firstRow + k;
        const auto child = columnTree.getChild (row);

        if (k == items.size())
        {
            // Placed before it joins the column, where a move asks the display.
            auto* component = new PresetItem (child);
            component->setBounds (0, rowPitch * row, w, rowHeight);
            component->setFileChecks (&fileChecks);
            addAndMakeVisible (items.add (component));
        }
        else if (auto* component = items.getUnchecked (k); component->item != child)
        {
            component->item = child;
            component->fadeTicks = PresetItem::fadeLength;
            component->stopTimer();
            // Must follow the change of item, as the look-up is made for the entry held at that
            // moment.
            component->refreshFileLook();
            component->repaint();
        }

        auto* component = items.getUnchecked (k);
        // Set for every component, since the turn and the re-pointing change which row each one
        // stands for.
        component->selected = selectedRow >= 0 && row == selectedRow;
        component->setBounds (0, rowPitch * row, w, rowHeight);
    }
}
