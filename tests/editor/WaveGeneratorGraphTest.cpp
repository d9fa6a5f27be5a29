#include "dsp/WaveGenerator.h"
#include "editor/CustomMenuItem.h"
#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"
#include "editor/WaveGeneratorGraph.h"
#include "support/DesktopInput.h"
#include "support/PanelScene.h"
#include "support/MessageLoopWaits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <thread>

namespace
{
    constexpr int lfoFreqIndex = 4, lfoAmountIndex = 5;

    void queue (WaveGenerator& g, int n, float value)
    {
        std::vector<float> values ((size_t) n, value);
        g.displayFifo.write (values.data(), n);
    }

    void paintOnce (juce::Component& c)
    {
        renderWith (c.getWidth(), c.getHeight(), [&] (juce::Graphics& g) { c.paint (g); });
    }

    /** Columns of the strip image whose pixels are not all the background. */
    juce::Range<int> drawnColumns (const juce::Image& image, juce::Colour background)
    {
        int first = -1, last = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (! coloursNear (pixelAt (image, x, y), background, 4))
                {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
    }
}

TEST (WaveGeneratorGraph, AppendsOnlyNewValuesAndScrollsByTheirShare)
{
    ScopedDefaultSkin skin;
    WaveGenerator generator;
    WaveGeneratorGraph graph (&generator);
    graph.setSize (512, 100);
    const auto background = findSkinColour (graph, SkinPalette::fieldColourId);
    ASSERT_EQ (graph.getImage().getWidth(), 512);

    // Ten waiting values are left waiting and the image is unchanged.
    queue (generator, 10, 0.5f);
    paintOnce (graph);
    EXPECT_EQ (generator.displayFifo.getNumReady(), 10);
    EXPECT_EQ (graph.getWritePosition(), 0);
    EXPECT_TRUE (drawnColumns (graph.getImage(), background).isEmpty());

    // Eleven: the image scrolls by 11 pixels and the new segment spans x0 .. x0 + 10.
    queue (generator, 1, 0.5f);
    paintOnce (graph);
    EXPECT_EQ (generator.displayFifo.getNumReady(), 0);
    EXPECT_EQ (graph.getWritePosition(), 11);
    const auto drawn = drawnColumns (graph.getImage(), background);
    EXPECT_GE (drawn.getStart(), 512 - 11 - 2);
    EXPECT_EQ (drawn.getEnd(), 511) << "the last point lands at x0 + 10";

    // Older segments move left as newer ones arrive.
    queue (generator, 100, -0.5f);
    paintOnce (graph);
    EXPECT_LE (drawnColumns (graph.getImage(), background).getStart(), 512 - 111);
    EXPECT_EQ (graph.getWritePosition(), 111);

    // More than the ring holds: only the newest 512 are taken.
    queue (generator, 700, 0.0f);
    paintOnce (graph);
    EXPECT_EQ (graph.getWritePosition(), (111 + 512) % 512);

    // Narrow: n x W below 512 gives no scroll; the points land in the last column.
    graph.setSize (40, 100);
    queue (generator, 11, 1.0f);
    paintOnce (graph);
    const auto narrow = drawnColumns (graph.getImage(), background);
    EXPECT_GE (narrow.getStart(), 38) << "the line's width spills a little to the left";
    EXPECT_EQ (narrow.getEnd(), 40);
}

// Many values share a pixel column when the strip is narrower than the ring:
// the line through them takes one point per column (the column's last value),
// which looks the same and strokes far faster than a joint per value.
TEST (WaveGeneratorGraph, DrawsOnePointPerColumnWhereTheValuesLie)
{
    ScopedDefaultSkin skin;
    struct Case { int width, values; };
    const Case cases[] = { { 150, 120 }, { 300, 500 }, { 512, 60 }, { 60, 400 } };

    for (const auto& c : cases)
    {
        WaveGenerator generator;
        WaveGeneratorGraph graph (&generator);
        graph.setSize (c.width, 100);
        const auto H = (float) graph.getHeight();

        // A ramp from -1 to 1, drawn at half its value (no depth parameter).
        std::vector<float> ramp ((size_t) c.values);
        for (int k = 0; k < c.values; ++k)
            ramp[(size_t) k] = -1.0f + 2.0f * (float) k / (float) (c.values - 1);
        generator.displayFifo.write (ramp.data(), c.values);
        paintOnce (graph);

        const auto step = c.values * c.width / WaveGeneratorGraph::ringSize;
        const auto x0 = (float) (c.width - step - 1);
        std::map<int, float> lastYOfColumn;
        for (int k = 0; k < c.values; ++k)
            lastYOfColumn[(int) (x0 + (float) (k * step) / (float) c.values)] = (1.0f - (ramp[(size_t) k] * 0.5f + 1.0f) * 0.5f) * H;

        int points = 0;
        for (juce::Path::Iterator it (graph.getNewestLine()); it.next();)
            ++points;
        EXPECT_LE (points, (int) lastYOfColumn.size() + 1) << c.width << " px, " << c.values << " values";

        // Each column of the new segment shows the line where its values end.
        const auto background = findSkinColour (graph, SkinPalette::fieldColourId);
        float h, sat, b;
        background.getHSB (h, sat, b);
        const auto line = juce::Colour (h, sat, std::fmod (b + 0.5f, 1.0f), background.getFloatAlpha());
        const auto& image = graph.getImage();
        for (const auto& [x, y] : lastYOfColumn)
        {
            if (x + 1 >= c.width)
                continue;
            int nearest = -1, distance = 1 << 30;
            for (int row = 0; row < image.getHeight(); ++row)
            {
                const auto p = pixelAt (image, x, row);
                const auto d = std::abs (p.getRed() - line.getRed()) + std::abs (p.getGreen() - line.getGreen()) + std::abs (p.getBlue() - line.getBlue());
                if (d < distance)
                    distance = d, nearest = row;
            }
            EXPECT_NEAR ((float) nearest, y, 2.5f) << c.width << " px, " << c.values << " values, column " << x;
        }
    }
}

TEST (WaveGeneratorGraph, DepthScalesThePlot)
{
    PanelScene s;
    auto& graph = s.panel->getLfoGraph();
    auto& generator = s.processor.getLfoProcessor().generator;
    const auto h = (float) graph.getHeight();

    struct Case { float depth, value, y; };
    const Case cases[] = { { 0.0f, 1.0f, 0.5f }, { 1.0f, 1.0f, 0.25f }, { 1.0f, -1.0f, 0.75f }, { 0.5f, 1.0f, 0.375f } };
    for (const auto& c : cases)
    {
        s.param (lfoAmountIndex).setValueNormalised (c.depth, false, 0.0);
        queue (generator, 20, c.value);
        paintOnce (graph);
        EXPECT_NEAR (graph.getLastY(), c.y * h, 0.01f) << "depth " << c.depth << " value " << c.value;
    }
}

TEST (WaveGeneratorGraph, WithoutGeneratorOrParametersOnlyTheBackgroundAndFrame)
{
    ScopedDefaultSkin skin;
    WaveGeneratorGraph bare (nullptr);
    bare.setSize (150, 100);
    const auto plain = renderComponent (bare);
    EXPECT_EQ (countPaintedPixels (plain), 150 * 100) << "opaque";

    // A press without parameters changes nothing and breaks nothing.
    const juce::Point<float> p (10.0f, 10.0f);
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
                                  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &bare, &bare, now, p, now, 1, false);
    bare.mouseDown (press);
    bare.mouseUp (press);

    // With parameters the handle shows in the accent colour.
    MidiParam rate ("Rate", { 0.0f, 1.0f }), depth ("Depth", { 0.0f, 1.0f });
    rate.setValueNormalised (0.5f, false, 0.0);
    depth.setValueNormalised (0.5f, false, 0.0);
    bare.xParameter = &rate;
    bare.yParameter = &depth;
    const auto withHandle = renderComponent (bare);
    int changed = 0;
    for (int y = 40; y < 60; ++y)
        for (int x = 65; x < 85; ++x)
            changed += coloursNear (pixelAt (withHandle, x, y), pixelAt (plain, x, y), 2) ? 0 : 1;
    EXPECT_GT (changed, 50) << "a handle of 10 pixels at the middle";
    EXPECT_LT (changed, 150);
}

using WaveGeneratorGraphMouse = PanelMouse;

TEST_F (WaveGeneratorGraphMouse, DragSetsRateAndDepthWithHostGestures)
{
    auto& graph = scene.panel->getLfoGraph();
    scene.host.clear();

    // The top left corner: rate 0, depth 1; dragged beyond the bottom right: 1 and 0.
    input.moveTo (DesktopInput::at (graph, { 0, 0 }));
    input.press();
    EXPECT_NEAR (scene.param (lfoFreqIndex).getValue(), 0.0f, 0.01f);
    EXPECT_NEAR (scene.param (lfoAmountIndex).getValue(), 1.0f, 0.01f);
    input.moveTo (DesktopInput::at (graph, { graph.getWidth() + 50, graph.getHeight() + 50 }));
    EXPECT_FLOAT_EQ (scene.param (lfoFreqIndex).getValue(), 1.0f);
    EXPECT_FLOAT_EQ (scene.param (lfoAmountIndex).getValue(), 0.0f);
    input.moveTo (DesktopInput::at (graph, { graph.getWidth() / 2, graph.getHeight() / 4 }));
    input.release();
    waitUntilHostHeardAll();

    EXPECT_NEAR (scene.param (lfoFreqIndex).getValue(), 0.5f, 0.01f);
    EXPECT_NEAR (scene.param (lfoAmountIndex).getValue(), 0.75f, 0.015f);
    EXPECT_NEAR (scene.processor.getLfoProcessor().getParam (1)->getValue(), 0.75f, 0.015f) << "the LFO's own depth moves too";
    EXPECT_TRUE (oneGestureEach (scene.host, { 4, 5 })) << scene.host.events.joinIntoString (",");
    EXPECT_FALSE (scene.host.offMessageThread);
}

using WaveGeneratorGraphOnOwnDisplay = PanelMouseOnOwnDisplay;

TEST_F (WaveGeneratorGraphOnOwnDisplay, HoverShowsTheChooserAndItsMenuSetsTheWave)
{
    auto& graph = scene.panel->getLfoGraph();
    auto& generator = scene.processor.getLfoProcessor().generator;
    ASSERT_NE (generator.getWaveType(), WaveGenerator::triangle);

    // Hover shows the chooser; picking the fourth icon gives a triangle.
    input.moveTo (DesktopInput::at (graph, { 20, 20 }));
    pumpMessagesUntil ([&] { return ! graph.fader.getAnimator().isAnimating(); }, 20000);
    ASSERT_TRUE (graph.waveChooser.isVisible());
    input.click (DesktopInput::centreOf (graph.waveChooser));
    ASSERT_TRUE (pumpMessagesUntil ([] { return openMenuRows().size() == WaveformComboBox::numWaves; }, 20000));
    pumpMessages (300); // a menu ignores a release in its first 250 ms
    input.click (openMenuRows()[3]->getScreenBounds().getCentre());
    pumpMessagesUntil ([&] { return openMenuRows().isEmpty() && generator.getWaveType() == WaveGenerator::triangle; }, 20000);
    EXPECT_EQ (generator.getWaveType(), WaveGenerator::triangle);

    // Leaving fades it out.
    input.moveTo (DesktopInput::at (graph, { 30, 60 }));
    pumpMessages (60);
    input.moveTo (DesktopInput::at (*scene.panel, { 10, 300 }));
    pumpMessagesUntil ([&] { return ! graph.fader.getAnimator().isAnimating(); }, 20000);
    EXPECT_FALSE (graph.waveChooser.isVisible());
}

// The audio thread fills the generator's display queue while the message
// thread drains it in paint: lock-free, and nothing is lost but what overflows.
TEST (WaveGeneratorGraph, DrainsTheDisplayQueueWhileTheAudioThreadFillsIt)
{
    ScopedDefaultSkin skin;
    WaveGenerator generator;
    generator.prepare (48000.0f, 512);
    generator.setFrequency (juce::MathConstants<float>::twoPi * 3.0f / 48000.0f);
    WaveGeneratorGraph graph (&generator);
    graph.setSize (300, 80);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        for (int i = 0; i < 400 && ! stop.load(); ++i)
        {
            generator.advance (512);
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    int frames = 0, rebinds = 0;
    for (; frames < 60; ++frames)
    {
        paintOnce (graph);
        if (frames % 20 == 19)
        {
            // A wave chosen meanwhile, as the chooser does.
            generator.setWaveType (++rebinds % WaveformComboBox::numWaves);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (3));
    }

    stop = true;
    audio.join();
    paintOnce (graph);
    EXPECT_LT (generator.displayFifo.getNumReady(), WaveGeneratorGraph::minimumQueuedValues);
    EXPECT_FALSE (drawnColumns (graph.getImage(), findSkinColour (graph, SkinPalette::fieldColourId)).isEmpty());
}
