#pragma once

#include "content/LibraryManager.h"
#include "screens/CellComponent.h"
#include "screens/ScreenFixture.h"
#include "screens/ValueTreeTable.h"
#include "support/DesktopInput.h"

#include <optional>

/** A result table that records the files it would hand to the desktop's
    drag and drop instead of starting a real one. */
class RecordingTable : public ValueTreeTable
{
public:
    using ValueTreeTable::ValueTreeTable;

    juce::StringArray draggedOut;

protected:
    void startExternalFileDrag (const juce::String& path) override { draggedOut.add (path); }
};

/** The result table bound to a results tree of its own (the store listing a
    few presets), in a window of its own on the test display when a test
    drives it with the pointer. */
class TableTest : public ScreenTest
{
protected:
    void TearDown() override
    {
        window.reset();
        table.reset();
        input.reset();
        ScreenTest::TearDown();
    }

    /** The rows of a store listing, "searchtype" on the list. */
    static juce::ValueTree storeListing (const juce::String& searchType = "presets")
    {
        juce::ValueTree list ("presets");
        if (searchType.isNotEmpty())
            list.setProperty ("searchtype", searchType, nullptr);

        list.appendChild (treeOf ("object", { { "name", "Warm Pad" }, { "user_name", "brevilon" }, { "pack", "Core" },
                                              { "price", 0 }, { "owned", true }, { "id", 11 } }), nullptr);
        list.appendChild (treeOf ("object", { { "name", "Night Sweep" }, { "user_name", "ana" }, { "pack", "Night Drive" },
                                              { "price", 4.5 }, { "id", 12 } }), nullptr);
        list.appendChild (treeOf ("object", { { "name", "Glass Bells" }, { "user_name", "ana" }, { "pack", "Core" },
                                              { "price", 2 }, { "id", 13 } }), nullptr);
        list.appendChild (treeOf ("object", { { "name", "Deep Drone" }, { "user_name", "brevilon" }, { "pack", "Night Drive" },
                                              { "price", 0.99 }, { "id", 14 } }), nullptr);
        return list;
    }

    /** The pointer needs the test display; false (test skipped) without it. */
    bool takeDisplay()
    {
        if (! hasDisplay())
            return false;

        input.emplace();
        return input->isAvailable();
    }

    /** A table of the rows with the columns, shown in a window. */
    RecordingTable& openTable (juce::ValueTree rows, const juce::StringArray& columns, juce::Point<int> size = { 520, 160 })
    {
        window.reset();
        table = std::make_unique<RecordingTable> (rows);
        table->setColumns (columns);
        table->setSize (size.x, size.y);
        window = std::make_unique<TestWindow> (*table);
        pumpMessages (50);
        return *table;
    }

    CellComponent* cellAt (int row, int columnId) const
    {
        return dynamic_cast<CellComponent*> (table->listBox.getCellComponent (columnId, row));
    }

    /** The screen position of a point inside a row of a column, from its left edge. */
    juce::Point<int> inCell (int row, int columnId, int x = 20) const
    {
        auto* cell = cellAt (row, columnId);
        return cell != nullptr ? DesktopInput::at (*cell, { x, cell->getHeight() / 2 }) : juce::Point<int>();
    }

    juce::StringArray namesInOrder() const
    {
        juce::StringArray names;
        for (const auto& row : table->tree)
            names.add (row["name"].toString());
        return names;
    }

    API_Adaptor& libraryClient() { return data().getLibraryManager()->webClient; }

    std::optional<DesktopInput> input;
    std::unique_ptr<RecordingTable> table;
    std::unique_ptr<TestWindow> window;
};
