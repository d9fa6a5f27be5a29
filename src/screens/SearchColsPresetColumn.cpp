#include "screens/SearchColsPresetColumn.h"

#include "screens/SearchColsPresetItem.h"

SearchCols::PresetColumn::PresetColumn()
{
    setName ("results");
    moreButton.setButtonText ("more");
    moreButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff008000));
}

SearchCols::PresetColumn::~PresetColumn() = default;

void SearchCols::PresetColumn::setItems (const juce::ValueTree& node)
{
    if (! node.isValid() || node.getNumChildren() == 0)
    {
        for (auto* row : items)
            removeChildComponent (row);
        items.clear();
    }

    columnTree = node;

    for (int i = 0; i < node.getNumChildren(); ++i)
    {
        const auto child = node.getChild (i);

        if (i == items.size())
        {
            addAndMakeVisible (items.add (new PresetItem (child)));
        }
        else if (auto* row = items.getUnchecked (i); row->item != child)
        {
            row->item = child;
            row->repaint();
        }
    }

    while (items.size() > node.getNumChildren())
    {
        removeChildComponent (items.getLast());
        items.removeLast();
    }

    resized();
    repaint();
}

void SearchCols::PresetColumn::addItem (const juce::ValueTree& child)
{
    const auto parent = child.getParent();
    if (! parent.isValid() || parent != columnTree)
        return;

    // A rebuild that ran after the child was added shows it already.
    for (auto* row : items)
        if (row->item == child)
            return;

    auto* row = new PresetItem (child);
    addAndMakeVisible (row);
    items.insert (parent.indexOf (child), row);

    resized();
    repaint();
}

void SearchCols::PresetColumn::setSelectedItem (const juce::ValueTree& child)
{
    selectedItem = child;

    for (auto* row : items)
        row->selected = child.isValid() && row->item == child;

    repaint();
}

void SearchCols::PresetColumn::clear()
{
    removeAllChildren();
    items.clear();
    selectedItem = {};
}

int SearchCols::PresetColumn::indexOfRow (const juce::Component* component) const
{
    for (int i = 0; i < items.size(); ++i)
        if (items.getUnchecked (i) == component)
            return i;

    return -1;
}

void SearchCols::PresetColumn::resized()
{
    const auto w = getWidth();

    for (int i = 0; i < items.size(); ++i)
        items.getUnchecked (i)->setBounds (0, rowPitch * i, w, rowHeight);

    if (moreButton.getParentComponent() != this)
        addChildComponent (moreButton);

    moreButton.setVisible (true);
    moreButton.setBounds (0, rowPitch * items.size() + 8, w, rowHeight);

    setBounds (getX(), getY(), w, moreButton.getBottom() + 16);
}
