// ValueTreeTable: rows, columns, sorting, focus and following the tree.

#include "screens/ValueTreeTable.h"

#include "editor/PaintHelpers.h"
#include "screens/CellComponent.h"

#include <cmath>
#include <utility>

namespace
{
    constexpr int panelColour = 10001, accentColour = 10005, controlColour = 10020;
    constexpr int headerHeight = 20, outlineThickness = 2;
    constexpr int firstRowColumnWidth = 150, firstRowColumnMaximum = 300;
    constexpr int keyColumnMaximum = 250, widthCap = 200, keyColumnPadding = 10;

    // The width is measured in the default font and rounded up, so 30.2 pixels count as 31 and the
    // last letter keeps its room.
    int textWidth (const juce::String& text)
    {
        return (int) std::ceil (juce::Font().getStringWidthFloat (text));
    }

    /** The usual width of a column for a key, by the key's name ("name", "price", ...). */
    int widthForKey (const juce::String& key, int measured)
    {
        // The whole key has to match, apart from case: "User" gives 100, while "user_name" matches
        // nothing here and gets its measured width plus 8.
        static const std::pair<const char*, int> widths[] = {
            { "name", 85 }, { "title", 100 }, { "group", 40 }, { "price", 50 },
            { "artist", 200 }, { "producer", 200 }, { "user", 100 } };

        for (const auto& [name, width] : widths)
            if (key.equalsIgnoreCase (name))
                return width;

        return measured + 8;
    }

    /** The text-based width wins when it is larger; otherwise the usual one, capped. */
    int chooseWidth (int usual, int fromText)
    {
        // The cap holds back only the usual width: (308, 90) gives 200, while (150, 320) gives the
        // full 320.
        return usual < fromText ? fromText : juce::jmin (usual, widthCap);
    }

    juce::String titleFor (const juce::String& key)
    {
        // A key without "_" stays whole. The result is more than a label: sorting, auto-sizing and
        // the cells take the column's title as their key, so "user_name" reaches them as "user".
        return key.upToFirstOccurrenceOf ("_", false, false);
    }
}

ValueTreeTable::ValueTreeTable (juce::ValueTree rows)
    : tree (rows)
{
    setRepaintsOnMouseActivity (true);
    listBox.setRowSelectedOnMouseDown (true);
    listBox.setModel (this);

    auto& header = listBox.getHeader();
    // With no rows yet the header stays without columns, and rowAdded makes them from the first
    // row that arrives, unless setColumns came first. Ids are the property index plus 1, because 0
    // means "no column" to a JUCE header.
    if (tree.getNumChildren() > 0)
    {
        const auto first = tree.getChild (0);
        for (int i = 0; i < first.getNumProperties(); ++i)
            header.addColumn (first.getPropertyName (i).toString(), i + 1,
                              firstRowColumnWidth, firstRowColumnWidth, firstRowColumnMaximum);
    }

    listBox.setHeaderHeight (headerHeight);
    listBox.setOutlineThickness (outlineThickness);
    listBox.setColour (juce::ListBox::outlineColourId,
                       findSkinColour (*this, panelColour).interpolatedWith (findSkinColour (*this, controlColour), 0.5f));
    listBox.setOpaque (false);
    addAndMakeVisible (listBox);

    comparator.setSortKey ("title", true);
    header.setSortColumnId (1, true);

    listBox.setMultipleSelectionEnabled (false);
    listBox.updateContent();

    // Drags and wheel turns over the rows and cells reach the table too.
    listBox.addMouseListener (this, true);

    // The focused copy is followed too, so replacing it in setFocusedItem runs the same callbacks
    // as a change of the rows.
    focusedItem.addListener (this);
    tree.addListener (this);
}

ValueTreeTable::~ValueTreeTable()
{
    // The listeners go before the pending update is cancelled, since a tree change could otherwise
    // post a new refresh afterwards. The model is detached because listBox is a member that
    // outlives this body and must not call back into a table being destroyed.
    focusedItem.removeListener (this);
    tree.removeListener (this);
    cancelPendingUpdate();
    listBox.removeMouseListener (this);
    listBox.setModel (nullptr);
}

//==============================================================================
void ValueTreeTable::setColumns (const juce::StringArray& keys)
{
    auto& header = listBox.getHeader();
    header.removeAllColumns();

    for (int i = 0; i < keys.size(); ++i)
    {
        // For "name" measured at 36 pixels the usual 85 beats 36 * 1.5 = 54, and the padding makes
        // it 95. That width is also passed as the column's minimum.
        const auto& key = keys[i];
        const auto measured = textWidth (key);
        const auto width = chooseWidth (widthForKey (key, measured), (int) (measured * 1.5)) + keyColumnPadding;

        // A very long key is wider than the usual maximum; it keeps its width.
        header.addColumn (titleFor (key), i + 1, width, width, juce::jmax (keyColumnMaximum, width));
    }

    // These widths are limited to each column's own minimum and maximum, so they can widen a
    // column but not shrink it below the width computed above: "artist" as second column stays at
    // 210 instead of 65. An id without a column is ignored.
    header.setColumnWidth (1, 120);
    header.setColumnWidth (2, 65);
    header.setColumnWidth (3, 70);

    listBox.updateContent();
}

void ValueTreeTable::addColumnsForRow (const juce::ValueTree& row)
{
    static const char* const knownKeys[] = { "name", "title", "artist", "producer", "user" };
    auto& header = listBox.getHeader();

    // Columns are appended from the last property backwards, yet each id remains the property's
    // index plus 1, so ids run downwards from left to right.
    for (int j = row.getNumProperties(); --j >= 0;)
    {
        const auto key = row.getPropertyName (j).toString();
        const auto measured = textWidth (key);

        // The row's own value sets the usual width, except for the known keys, which count as 100
        // whatever this row holds. A value 300 pixels wide under a 60 pixel key asks for 308 and
        // is capped at 200.
        auto usual = textWidth (row[row.getPropertyName (j)].toString());
        for (const auto* known : knownKeys)
            if (key.equalsIgnoreCase (known))
                usual = 100;

        const auto width = chooseWidth (usual + 8, (int) (measured * 1.5));

        // An id already in the header, even a hidden one, keeps its column.
        if (header.getIndexOfColumnId (j + 1, false) < 0)
            header.addColumn (titleFor (key), j + 1, width, width, juce::jmax (keyColumnMaximum, width));
    }
}

juce::String ValueTreeTable::getColumnTitle (int columnId) const
{
    return listBox.getHeader().getColumnName (columnId);
}

//==============================================================================
void ValueTreeTable::setFocusedItem (const juce::ValueTree& row, bool broadcast)
{
    focusedItem.removeAllChildren (nullptr);

    // A copy is needed because a tree node has one parent: appending the row itself would take it
    // out of the table's rows. An invalid row just leaves the focus empty.
    if (row.isValid())
        focusedItem.appendChild (row.createCopy(), nullptr);

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        // This compares identity, not contents, so passing a copy of a row focuses it but leaves
        // the selection as it was.
        if (tree.getChild (i) == row)
        {
            listBox.selectRow (i);
            break;
        }
    }

    if (broadcast)
        sendChangeMessage();

    listBox.updateContent();
    listBox.repaint();
}

juce::ValueTree ValueTreeTable::getFocusedItem() const
{
    return focusedItem.getNumChildren() > 0 ? focusedItem.getChild (0) : focusedItem;
}

//==============================================================================
void ValueTreeTable::sortOrderChanged (int columnId, bool forwards)
{
    // The header reports 0 when no column is marked as sorted.
    if (columnId == 0)
        return;

    // The header showing the table's own direction reports it back once.
    if (std::exchange (sortEchoExpected, false) && columnId == sortColumnId && forwards == sortForwards)
        return;

    // Only a repeated column flips the direction; a new column keeps the current one, whatever
    // direction the header reports.
    if (columnId == sortColumnId)
        sortForwards = ! sortForwards;

    sortColumnId = columnId;

    comparator.setSortKey (getColumnTitle (columnId).toLowerCase(), sortForwards);
    tree.sort (comparator, nullptr, false);

    if (tree.getNumChildren() >= 2)
    {
        listBox.updateContent();
        listBox.repaint();
    }

    // The header's arrow shows the order the rows really have.
    auto& header = listBox.getHeader();
    if (header.getSortColumnId() == columnId && header.isSortedForwards() != sortForwards)
    {
        // The flag is set first because this call makes the header report again. Example: the
        // table sorts backwards and column 2 is clicked, reported as forwards; the rows are sorted
        // backwards, the arrow is corrected, and the resulting report (2, backwards) is dropped
        // instead of flipping the order.
        sortEchoExpected = true;
        header.setSortColumnId (columnId, sortForwards);
    }
}

int ValueTreeTable::getColumnAutoSizeWidth (int columnId)
{
    const auto title = getColumnTitle (columnId);

    if (title.containsIgnoreCase ("artist"))
        return 100;

    if (title.containsIgnoreCase ("title"))
        return 130;

    // The widest text the column shows.
    auto widest = 20;
    // Every row is measured, so the cost grows with the list. The result is at least 20 + 8 = 28.
    for (int i = tree.getNumChildren(); --i >= 0;)
        widest = juce::jmax (widest, textWidth (CellComponent::textFor (tree.getChild (i), title)));

    return widest + 8;
}

//==============================================================================
int ValueTreeTable::getNumRows()
{
    return tree.getNumChildren();
}

juce::Colour ValueTreeTable::getRowBackground (int rowNumber, bool selected) const
{
    const auto base = findSkinColour (*this, panelColour);

    if (selected)
        return base.interpolatedWith (findSkinColour (*this, accentColour), 0.5f);

    return rowNumber % 2 != 0 ? base : base.contrasting (0.1f);
}

void ValueTreeTable::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool selected)
{
    g.fillAll (getRowBackground (rowNumber, selected));
}

juce::Component* ValueTreeTable::refreshComponentForCell (int rowNumber, int columnId, bool, juce::Component* existing)
{
    const auto title = getColumnTitle (columnId);
    const auto row = tree.getChild (rowNumber);

    // A cell is reused for another row of its column, never for another column.
    if (auto* cell = dynamic_cast<CellComponent*> (existing))
    {
        // The column key is compared as well as the owner, because setColumns can give the same id
        // to a different key.
        if (cell->getOwner() == this && cell->getColumnKey() == title)
        {
            if (cell->row != row)
            {
                cell->row = row;
                cell->repaint();
            }

            return cell;
        }
    }

    // The list box hands over a component it no longer keeps.
    delete existing;
    // The list box owns the returned cell.
    return new CellComponent (this, row, title);
}

void ValueTreeTable::cellClicked (int, int, const juce::MouseEvent&)
{
    // The selection decides, not the clicked row number. With nothing selected the index is -1,
    // getChild gives an invalid tree and the focus is cleared.
    setFocusedItem (tree.getChild (listBox.getSelectedRow (0)), false);
}

void ValueTreeTable::cellDoubleClicked (int, int, const juce::MouseEvent&)
{
    setFocusedItem (tree.getChild (listBox.getSelectedRow (0)), true);
}

//==============================================================================
void ValueTreeTable::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::green);
}

void ValueTreeTable::resized()
{
    listBox.setBounds (0, 0, getWidth(), getHeight());
    repaint();
}

//==============================================================================
// The tree may change on any thread. On the message thread the table follows
// at once; from elsewhere it only posts its refresh, so that it never waits
// for the message thread under the locks of the thread that made the change.
void ValueTreeTable::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) { refreshRows(); }
void ValueTreeTable::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)     { refreshRows(); }
void ValueTreeTable::valueTreeChildOrderChanged (juce::ValueTree&, int, int)             { refreshRows(); }
void ValueTreeTable::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)     { rowAdded (child); }

void ValueTreeTable::refreshRows()
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // Changes made before the message thread gets round to it collapse into one refresh.
        triggerAsyncUpdate();
        return;
    }

    listBox.updateContent();
    listBox.repaint();
}

void ValueTreeTable::rowAdded (const juce::ValueTree& child)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        {
            // Only the first waiting row is kept, since one row is enough to make the columns.
            // Whether columns are needed is decided later, on the message thread.
            const std::lock_guard<std::mutex> hold (pendingMutex);
            if (! pendingColumnRow.isValid())
                pendingColumnRow = child;
        }

        triggerAsyncUpdate();
        return;
    }

    // Once there are columns, a new row adds none, even if it has further properties.
    if (listBox.getHeader().getNumColumns (false) == 0)
        addColumnsForRow (child);

    listBox.updateContent();
    listBox.repaint();
    resized();
}

void ValueTreeTable::handleAsyncUpdate()
{
    juce::ValueTree added;
    {
        // The swap takes the row and empties the slot in one step. The lock ends before the layout
        // work, so a thread adding rows does not wait for it.
        const std::lock_guard<std::mutex> hold (pendingMutex);
        std::swap (added, pendingColumnRow);
    }

    if (added.isValid())
        rowAdded (added);
    else
        refreshRows();
}
