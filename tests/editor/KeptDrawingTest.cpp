#include "editor/KeptDrawing.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

// A drawing kept part by part must give the pixels of a drawing made at once,
// draw each part once, and draw again what a repaint touched.
namespace
{
    /** A strip of the window that counts its paints. */
    struct Row : juce::Component
    {
        explicit Row (juce::Colour c) : colour (c) {}

        void paint (juce::Graphics& g) override
        {
            ++paints;
            g.setGradientFill (juce::ColourGradient (colour, 0.0f, 0.0f, colour.contrasting (0.6f), (float) getWidth(), (float) getHeight(), false));
            g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (1.5f), 5.0f);
            g.setColour (juce::Colours::white.withAlpha (0.7f));
            g.drawText ("row " + juce::String (getY()), getLocalBounds(), juce::Justification::centred);
        }

        juce::Colour colour;
        int paints = 0;
    };

    /** A translucent panel, with round edges and text, and rows over it. */
    struct Panel : juce::Component
    {
        Panel()
        {
            for (int i = 0; i < 20; ++i)
            {
                rows.push_back (std::make_unique<Row> (juce::Colour::fromHSV ((float) i / 20.0f, 0.7f, 0.8f, 0.85f)));
                addAndMakeVisible (*rows.back());
            }
            setSize (170, 420);
            setVisible (true);
        }

        void paint (juce::Graphics& g) override
        {
            g.setColour (juce::Colour (0xcc203040));
            g.fillRoundedRectangle (getLocalBounds().toFloat(), 9.0f);
            g.setColour (juce::Colours::orange);
            g.drawEllipse (getLocalBounds().toFloat().reduced (20.0f), 3.3f);
        }

        void resized() override
        {
            for (size_t i = 0; i < rows.size(); ++i)
                rows[i]->setBounds (10, 10 + 20 * (int) i, getWidth() - 20, 20);
        }

        int rowPaints() const
        {
            int n = 0;
            for (const auto& r : rows)
                n += r->paints;
            return n;
        }

        std::vector<std::unique_ptr<Row>> rows;
    };

    /** The panel as its parent draws it, the clip region limited to the areas. */
    void paintThrough (Panel& panel, juce::Image& target, const juce::RectangleList<int>& areas)
    {
        juce::Graphics g (target);
        g.reduceClipRegion (areas);
        if (auto* kept = panel.getCachedComponentImage())
            kept->paint (g);
        else
            panel.paintEntireComponent (g, false);
    }

    int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance = 0)
    {
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += coloursNear (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance) ? 0 : 1;
        return n;
    }
}

TEST (KeptDrawing, DrawnInBandsItGivesThePixelsOfADrawingAtOnceAndDrawsEachPartOnce)
{
    Panel direct, kept;
    const auto expected = renderComponent (direct);

    auto* drawing = new KeptDrawing (kept);
    kept.setCachedComponentImage (drawing);

    // Bands of 50 rows, each with the stray corner pixels that a window's
    // first paints carry: no band draws more than its own rows and a corner's.
    juce::Image shown (juce::Image::ARGB, kept.getWidth(), kept.getHeight(), true);
    const auto bounds = kept.getLocalBounds();
    for (int y = 0; y < bounds.getHeight(); y += 50)
    {
        const auto before = kept.rowPaints();
        juce::RectangleList<int> areas ({ 0, y, bounds.getWidth(), 50 });
        areas.add ({ 0, 0, 1, 1 });
        areas.add ({ bounds.getRight() - 1, bounds.getBottom() - 1, 1, 1 });
        paintThrough (kept, shown, areas);
        EXPECT_LE (kept.rowPaints() - before, 8) << "band at " << y;
    }

    EXPECT_TRUE (drawing->holds (bounds));
    EXPECT_EQ (differingPixels (shown, expected), 0);

    // The whole of it again only copies.
    const auto paintsSoFar = kept.rowPaints();
    juce::Image again (juce::Image::ARGB, kept.getWidth(), kept.getHeight(), true);
    paintThrough (kept, again, juce::RectangleList<int> (bounds));
    EXPECT_EQ (kept.rowPaints(), paintsSoFar);
    EXPECT_EQ (differingPixels (again, expected), 0);
    saveSnapshot (again, "KeptDrawing_inBands");
}

TEST (KeptDrawing, ARepaintDrawsAgainWhatItTouchedAndLettingGoDrawsStraightThrough)
{
    Panel direct, kept;
    kept.setCachedComponentImage (new KeptDrawing (kept));
    juce::Image shown (juce::Image::ARGB, kept.getWidth(), kept.getHeight(), true);
    paintThrough (kept, shown, juce::RectangleList<int> (kept.getLocalBounds()));

    struct Case { const char* name; std::function<void (Panel&)> change; bool wholeRepaint = false; };
    const Case cases[] = {
        { "a row repaints itself", [] (Panel& p) { p.rows[3]->colour = juce::Colours::red; p.rows[3]->repaint(); } },
        { "the panel repaints a part", [] (Panel& p) { p.rows[15]->colour = juce::Colours::blue; p.repaint (p.rows[15]->getBounds()); } },
        { "the panel repaints whole", [] (Panel& p) { p.rows[9]->colour = juce::Colours::green; p.repaint(); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.change (direct);
        c.change (kept);

        const auto rowPaints = kept.rowPaints();
        juce::Image now (juce::Image::ARGB, kept.getWidth(), kept.getHeight(), true);
        paintThrough (kept, now, juce::RectangleList<int> (kept.getLocalBounds()));
        // A part drawn again is clipped at its sides, as a window's repaint
        // of it would be: its anti-aliased edges may differ by a step or two.
        EXPECT_EQ (differingPixels (now, renderComponent (direct), 3), 0) << "nothing stale is shown";
        EXPECT_LE (kept.rowPaints() - rowPaints, c.wholeRepaint ? (int) kept.rows.size() : 3) << "only what changed is drawn again";
    }

    auto* drawing = dynamic_cast<KeptDrawing*> (kept.getCachedComponentImage());
    ASSERT_NE (drawing, nullptr);
    drawing->letGo();
    EXPECT_FALSE (drawing->holds ({ 0, 0, 1, 1 }));

    const auto rowPaints = kept.rowPaints();
    juce::Image now (juce::Image::ARGB, kept.getWidth(), kept.getHeight(), true);
    paintThrough (kept, now, juce::RectangleList<int> (kept.getLocalBounds()));
    EXPECT_EQ (kept.rowPaints() - rowPaints, (int) kept.rows.size()) << "every row drawn straight through";
    EXPECT_EQ (differingPixels (now, renderComponent (direct)), 0);
}
