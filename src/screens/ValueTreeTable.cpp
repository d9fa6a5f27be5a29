#include "screens/ValueTreeTable.h"

#include "editor/PaintHelpers.h"

namespace
{
    constexpr int textColour = 10006, panelColour = 10001, accentColour = 10005;
    constexpr int columnWidth = 120;
}

ValueTreeTable::ValueTreeTable (juce::ValueTree rows)
    : tree (rows), listBox ("table", this)
{
    addAndMakeVisible (listBox);
}

ValueTreeTable::~ValueTreeTable()
{
    listBox.setModel (nullptr);
}

void ValueTreeTable::setColumns (const juce::StringArray& keys)
{
    columnKeys = keys;
    auto& header = listBox.getHeader();
    header.removeAllColumns();

    for (int i = 0; i < keys.size(); ++i)
        header.addColumn (keys[i], i + 1, columnWidth);

    listBox.updateContent();
}

void ValueTreeTable::setFocusedItem (const juce::ValueTree& row, bool broadcast)
{
    focusedItem.removeAllChildren (nullptr);

    if (row.isValid())
        focusedItem.appendChild (row.createCopy(), nullptr);

    if (broadcast)
        sendChangeMessage();
}

juce::ValueTree ValueTreeTable::getFocusedItem() const
{
    return focusedItem.getNumChildren() > 0 ? focusedItem.getChild (0) : focusedItem;
}

void ValueTreeTable::resized()
{
    listBox.setBounds (getLocalBounds());
}

int ValueTreeTable::getNumRows()
{
    return tree.getNumChildren();
}

void ValueTreeTable::paintRowBackground (juce::Graphics& g, int, int, int, bool selected)
{
    g.fillAll (findSkinColour (*this, selected ? accentColour : panelColour).withAlpha (selected ? 0.4f : 1.0f));
}

void ValueTreeTable::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool)
{
    g.setColour (findSkinColour (*this, textColour));
    g.drawText (tree.getChild (row)[juce::Identifier (columnKeys[column - 1])].toString(),
                4, 0, width - 8, height, juce::Justification::centredLeft, true);
}

void ValueTreeTable::cellClicked (int row, int, const juce::MouseEvent&)
{
    setFocusedItem (tree.getChild (row), false);
}

void ValueTreeTable::cellDoubleClicked (int row, int, const juce::MouseEvent&)
{
    setFocusedItem (tree.getChild (row), true);
}
