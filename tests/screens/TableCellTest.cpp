/*
 * Checks what a single cell displays, mostly on cells built directly from a row and a column name
 * without a table. Texts are compared through the cell's own accessors, colours by painting the
 * cell into an image and counting pixels near the expected colour. One test also follows the way
 * back from painting to data: a cell that finds a finished download on disk writes the file's path
 * into its row.
 */
#include "screens/ValueTreeTableFixture.h"

// The result table's cells: their texts by column, their file colours and the buy button.
namespace
{
    class TableCells : public TableTest
    {
    protected:
        /** The cell painted once, as the table would paint it. */
        static juce::Image paintCell (CellComponent& cell)
        {
            // A cell has no size of its own here, so it gets one before painting. The height of 24
            // is also what makes the buy button 24 by 24 further down.
            cell.setSize (180, 24);
            return renderComponent (cell);
        }

        /** Pixels whose colour is within a few steps of the colour (the glyphs' insides). */
        static int pixelsNear (const juce::Image& image, juce::Colour colour)
        {
            // Text edges are blended with the background, so only pixels within 6 of the colour
            // count. Callers ask for more than none or for exactly none, not for a fixed number.
            int count = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (coloursNear (pixelAt (image, x, y), colour, 6))
                        ++count;
            return count;
        }

        static const juce::Colour paleRed, greenYellow;
    };

    // Red at saturation 0.3 keeps its full red part and lifts the other two to about 178 of 255,
    // which gives the pale tone.
    const juce::Colour TableCells::paleRed = juce::Colours::red.withSaturation (0.3f);
    const juce::Colour TableCells::greenYellow { 0xffadff2f };
}

// Each case builds a row from a few properties and reads the text of one column. The pairs with
// several properties show which one wins, and the rows without any show the column's default.
TEST_F (TableCells, ShowEachColumnsKeyByItsRule)
{
    struct Case { const char* column; std::initializer_list<std::pair<const char*, juce::var>> row; const char* text; };
    // Some values worth tracing: a length of 3725 seconds is 1 hour, 2 minutes and 5 seconds, so
    // "1:02:05", and hours appear only from 3600 on. A bpm loses its fraction, and 1.0e300 stops
    // at 2147483647, the largest 32-bit int. An absent price and a price of 0 both read "Owned".
    const Case cases[] = {
        { "user", { { "user_name", "bob" } }, "Bob" },
        { "User", { { "user_name", "bob" } }, "Bob" },
        { "name", { { "name", "-" }, { "title", "loop one" } }, "Loop one" },
        { "name", { { "name", "-" } }, "" },
        { "Name", { { "name", "kick" } }, "" }, // the property is looked up as spelled
        { "preset", { { "presetName", "pad" } }, "Pad" },
        { "price", { { "price", 5 } }, "$5" },
        { "price", { { "price", 4.5 } }, "$4.50" },
        { "price", { { "price", "0.99" } }, "$0.99" },
        { "price", { { "price", 0 } }, "Owned" },
        { "price", {}, "Owned" },
        { "price", { { "price", 5 }, { "owned", true } }, "Owned" },
        { "length", { { "length", 5 } }, "00:05" },
        { "length", { { "length", 65 } }, "01:05" },
        { "length", { { "length", 3600 } }, "1:00:00" },
        { "length", { { "length", 3725 } }, "1:02:05" },
        { "length", {}, "00:00" },
        { "bpm", { { "bpm", 120.7 } }, "120" },
        { "bpm", { { "bpm", "fast" } }, "0" },
        { "bpm", { { "bpm", 1.0e300 } }, "2147483647" },
        { "pack", { { "pack", "A" }, { "pack_subdir", "B" } }, "B" },
        { "pack", { { "pack", "A" }, { "pack_name", "C" }, { "pack_subdir", "B" } }, "C" },
        { "group", { { "group", "g" }, { "group_name", "n" }, { "group_subdir", "s" } }, "S" },
        { "group", { { "group", "g" }, { "group_name", "n" } }, "N" },
        { "group", { { "group", "g" } }, "G" },
        { "producer", { { "artist", "kim" } }, "Kim" },
        { "artist", {}, "-" },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree row ("object");
        for (const auto& [key, value] : c.row)
            row.setProperty (key, value, nullptr);

        CellComponent cell (nullptr, row, c.column);
        EXPECT_EQ (cell.getCellText(), c.text) << c.column << " of " << row.toXmlString().toStdString();
    }

    // A child of the column's type stands in for the property; an invalid row shows its defaults.
    juce::ValueTree withChild ("object");
    withChild.appendChild (treeOf ("pack", { { "name", "all" } }), nullptr);
    EXPECT_EQ (CellComponent::textFor (withChild, "pack"), "All");

    const std::pair<const char*, const char*> invalid[] = { { "name", "" }, { "price", "Owned" }, { "bpm", "0" },
                                                            { "length", "00:00" }, { "user", "-" } };
    // The empty braces make an invalid tree, which must give a default text for each of these
    // columns.
    for (const auto& [column, text] : invalid)
        EXPECT_EQ (CellComponent::textFor ({}, column), text) << column;

    // A local path shows as its file name.
    CellComponent path (nullptr, treeOf ("object", { { "name", "/home/ana/Presets/y.fx" } }), "name");
    EXPECT_EQ (path.getShownText(), "../y.fx");
}

// Ownership beats the price, and 0.99 gets no button although 4.5 does: a price above zero is not
// enough when it is below one. The column is spelled "Price" here, so its rule holds regardless of
// case.
TEST_F (TableCells, APriceColumnShowsTheBuyButtonOnlyForAWholePriceNotOwned)
{
    struct Case { std::initializer_list<std::pair<const char*, juce::var>> row; bool button; };
    const Case cases[] = {
        { { { "price", 5 } }, true },
        { { { "price", 4.5 } }, true },
        { { { "price", 0.99 } }, false },
        { { { "price", 5 }, { "owned", true } }, false },
        { { { "price", 0 } }, false },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree row ("object");
        for (const auto& [key, value] : c.row)
            row.setProperty (key, value, nullptr);

        CellComponent cell (nullptr, row, "Price");
        paintCell (cell);
        EXPECT_EQ (cell.getBuyButton().isVisible(), c.button) << row.toXmlString().toStdString();
        EXPECT_EQ (cell.getBuyButton().getBounds(), juce::Rectangle<int> (0, 0, 24, 24));
    }

    CellComponent name (nullptr, treeOf ("object", { { "price", 5 } }), "name");
    paintCell (name);
    EXPECT_FALSE (name.getBuyButton().isVisible());
    // Outside the price column the button is not merely hidden; it was never added to the cell.
    EXPECT_EQ (name.getBuyButton().getParentComponent(), nullptr);
}

// Uses three cells: one without a file, one whose download exists, and one whose link would lead
// out of the downloads folder.
TEST_F (TableCells, ColourTellsTheFileStateAndAFoundDownloadIsNotedInTheRowOnlyInsideTheDownloads)
{
    // No file at all: pale red.
    CellComponent none (nullptr, treeOf ("object", { { "name", "Mmmm" } }), "name");
    EXPECT_GT (pixelsNear (paintCell (none), paleRed), 0);

    // A download on disk: green-yellow, and the row learns its path.
    const auto downloaded = writeFile (downloadsFolder.getChildFile ("done.wav"), "RIFF");
    auto row = treeOf ("object", { { "name", "Mmmm" }, { "download_link", media ("done.wav") } });
    CellComponent done (nullptr, row, "name");
    EXPECT_GT (pixelsNear (paintCell (done), greenYellow), 0);
    // The path is not necessarily there when painting returns, so it is waited for.
    ASSERT_TRUE (waitFor ([&] { return row.hasProperty ("path"); }));
    EXPECT_EQ (row["path"].toString(), downloaded.getFullPathName());

    // A link whose name climbs out of the downloads never names a file outside them.
    const auto outside = writeFile (downloadsFolder.getParentDirectory().getChildFile ("escape.wav"), "RIFF");
    // "%2F" decodes to a slash, so the link's last part reads "../escape.wav". That file really
    // exists beside the downloads folder, so a lookup that followed the name would find it and
    // turn the cell green-yellow.
    auto climbing = treeOf ("object", { { "name", "Mmmm" }, { "download_link", media ("..%2Fescape.wav") } });
    CellComponent escape (nullptr, climbing, "name");
    const auto image = paintCell (escape);
    pumpMessages (50);
    EXPECT_FALSE (climbing.hasProperty ("path"));
    EXPECT_EQ (pixelsNear (image, greenYellow), 0);
    // Lies outside the downloads folder, so the test removes it itself.
    outside.deleteFile();
}
