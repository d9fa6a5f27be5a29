#pragma once

#include "content/API_Adaptor.h"
#include "core/MySharedData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

class ValueTreeTable;

/** One cell of the result table: one key of one row as a line of text
    (names, users, packs, groups, tempo, length, prices in dollars or
    "Owned"), coloured by the state of the row's file: green-yellow when its
    download is on disk, brighter when a file link was found among the
    downloads, dimmed when not yet downloaded, pale red when the row names no
    file at all. A price column carries the buy button.

    A click focuses the row in the table, a double click activates it; a drag
    carries the row's file reference to drop targets of the application; a
    developer account's right click opens a menu that adds the preset to one
    of the store's packs, deletes it from the store or lists its properties.

    Column names are compared ignoring case. Message thread only. */
class CellComponent : public juce::Component,
                      public juce::DragAndDropContainer,
                      public juce::Button::Listener
{
public:
    CellComponent (ValueTreeTable* owner, juce::ValueTree row, juce::String columnKey);
    ~CellComponent() override;

    /** The row shown; shared with the table's tree, replaced when the table
        reuses the cell. */
    juce::ValueTree row;

    /** The text the cell shows. */
    juce::String getCellText() const;

    /** The text as drawn: a local path shortened to "../" and its file name. */
    juce::String getShownText() const;

    /** The text a cell of the column shows for a row. */
    static juce::String textFor (const juce::ValueTree& row, const juce::String& columnKey);

    /** The row's "path" when it has that key, else its "download_link", else
        its "preview_link", else "". A key that is present counts even when empty. */
    juce::String getLocalFile() const;

    /** Where the row's file is downloaded from (nothing is downloaded). */
    juce::String getDownloadUrl() const;

    ValueTreeTable* getOwner() const noexcept        { return owner; }
    const juce::String& getColumnKey() const noexcept { return columnKey; }
    juce::DrawableButton& getBuyButton() noexcept     { return buyButton; }

    /** The developer menu's items: "Packs" (the store's packs of this product,
        the row's own ticked), "Delete", then one line per property of the row.
        Pack items are numbered in the menu's own order; packIds maps them back. */
    struct DeveloperMenu
    {
        juce::PopupMenu menu;
        std::map<int, int> packIds;
    };

    /** The menu around the store's answer to the pack list. */
    DeveloperMenu buildDeveloperMenu (const API_Adaptor::Result& packList) const;

    /** The store's packs of this product. Waits for the answer: never on the
        message thread, which asks for it on a worker and opens the menu when
        it has come. */
    static API_Adaptor::Result fetchPackList (const juce::URL& request);
    static juce::URL packListRequest();

    /** Acts on the developer menu's choice for the cell (nothing for a cell
        that has gone, a dismissal or a property line). */
    static void menuItemChosen (int result, CellComponent* cell, const std::map<int, int>& packIds);

    static constexpr int deleteItemId = 1, firstPackItemId = 1000;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override { repaint(); }
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;

private:
    juce::String columnKey;
    ValueTreeTable* owner;
    juce::DrawableButton buyButton { "buy", juce::DrawableButton::ImageFitted };
    juce::SharedResourcePointer<MySharedData> sharedData;

    bool isPriceColumn() const { return columnKey.equalsIgnoreCase ("price"); }
    juce::Colour fileStateColour();
    void showDeveloperMenu();
    void openDeveloperMenu (const API_Adaptor::Result& packList);
    void deleteFromStore();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CellComponent)
};
