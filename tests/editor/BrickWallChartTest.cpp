#include "core/Shared.h"
#include "editor/CustomMenuItem.h"
#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"
#include "support/DesktopInput.h"
#include "support/PanelScene.h"
#include "support/SineFeeder.h"
#include "support/WaitUntilIdle.h"
#include "support/MessageLoopWaits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
    constexpr int freqIndex = 2, resIndex = 3, lfoAmountIndex = 5;

    /** Pixels of the image that differ from the colour by more than a little. */
    int countOtherThan (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += coloursNear (pixelAt (image, x, y), colour, 6) ? 0 : 1;
        return n;
    }

    /** The chart's curve as drawn: the response on the chart's field colour, without frame or handle. */
    juce::Image drawnCurve (BrickWallChart& chart, const juce::Path& path)
    {
        return renderWith (chart.getWidth(), chart.getHeight(), [&] (juce::Graphics& g) { chart.drawResponse (g, path); });
    }

    /** Pixels where two images of one size differ by more than a little. */
    int countDiffering (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += coloursNear (pixelAt (a, x, y), pixelAt (b, x, y), 8) ? 0 : 1;
        return n;
    }

    juce::Colour field (juce::Component& c) { return findSkinColour (c, SkinPalette::fieldColourId); }

    /** Output level of a 200 Hz sine through the processor, after it settled. */
    float levelAt200Hz (FendrilProcessor& p)
    {
        SineFeeder feeder;
        feeder.feed (p, 200.0, 48000);
        juce::AudioBuffer<float> block (2, 4800);
        juce::MidiBuffer midi;
        for (int i = 0; i < block.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 200.0f * (float) (i + 48000) / 48000.0f));
        p.processBlock (block, midi);
        return block.getRMSLevel (0, 0, block.getNumSamples());
    }
}

TEST (BrickWallChart, ChooserIndexAndFilterTypeMapOneToOne)
{
    for (int type = 1; type <= FendrilProcessor::numTypes; ++type)
        EXPECT_EQ (BrickWallChart::typeForIndex (BrickWallChart::indexForType (type)), type) << type;

    // Values that are no type leave the chooser alone.
    for (int value : { 0, -3, FendrilProcessor::numTypes + 1 })
        EXPECT_EQ (BrickWallChart::indexForType (value), -1) << value;
}

// Showing the processor's type must never write a type back: no type may turn
// into another, not when the editor opens and not when a preset loads while
// it is open.
TEST (BrickWallChart, EveryTypeSurvivesAnEditorOpeningAndAPresetLoad)
{
    presetsFolder.deleteRecursively();
    FendrilProcessor p;
    HostHarness::TestPlayHead head;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 512);
    waitUntilIdle (p); // the settings job; presets are not saved while it runs

    for (int type = 1; type <= FendrilProcessor::numTypes; ++type)
    {
        p.setFilterType (type);
        p.meta.setProperty ("name", "Type " + juce::String (type), nullptr);
        p.savePresetFile();
        waitUntilIdle (p);
    }

    const auto savedType = [&p]
    {
        juce::MemoryBlock state;
        p.getStateInformation (state);
        const auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
        int found = -1;
        std::function<void (juce::ValueTree)> search = [&] (juce::ValueTree t)
        {
            if (t.hasProperty ("filterType") && found < 0)
                found = (int) t["filterType"];
            for (auto child : t)
                search (child);
        };
        search (tree);
        return found;
    };

    for (int type = 1; type <= FendrilProcessor::numTypes; ++type)
    {
        p.setFilterType (type);
        pumpMessages (20);

        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
        pumpMessages (60);
        EXPECT_EQ (p.getFilterType(), type) << "editor opened on type " << type;

        // Another type, then the preset of this one, loaded with the editor open.
        p.setFilterType (type == 1 ? 9 : 1);
        pumpMessages (20);
        p.getPresetList();
        ASSERT_TRUE (p.loadPresetByName ("Type " + juce::String (type))) << type;
        waitUntilIdle (p);
        pumpMessages (60);
        EXPECT_EQ (p.getFilterType(), type) << "preset loaded with the editor open";
        EXPECT_EQ ((int) p.getFilterCopy().getType(), type);
        EXPECT_EQ (savedType(), type) << "what the host saves";

        editor.reset();
        pumpMessages (20);
        EXPECT_EQ (p.getFilterType(), type);
    }
}

TEST (BrickWallChart, CurveFollowsTheRunningDesignAndFlatResponsesSitInTheMiddle)
{
    PanelScene s;
    auto& chart = s.chart();
    const auto h = (float) chart.getHeight();

    // An all-pass is flat at 1: the bounds still span 0.5 to 1.5, so it lies mid-height.
    s.processor.setFilterType (9);
    chart.updateResponsePath();
    const auto flat = chart.getResponsePath().getBounds();
    EXPECT_NEAR (flat.getCentreY(), h / 2.0f, 1.0f);
    EXPECT_NEAR (flat.getX(), 4.0f, 0.01f);
    EXPECT_NEAR (flat.getRight(), (float) chart.getWidth() - 4.0f, 0.01f);

    // A low-pass: the curve falls from left to right, its peak near the cutoff.
    s.processor.setFilterType (1);
    s.param (resIndex).setValueNormalised (0.9f, true, 0.0);
    s.param (freqIndex).setValueNormalised (0.5f, true, 0.0);
    chart.updateResponsePath();
    const auto low = chart.getResponsePath();
    const auto image = drawnCurve (chart, low);
    EXPECT_GT (countOtherThan (image, field (chart), { 8, 8, 40, chart.getHeight() - 16 }), 10) << "curve drawn on the left";

    // The handle's drag moves "Freq": the curve follows before any block runs.
    s.param (freqIndex).setValueNormalised (0.2f, true, 0.0);
    chart.updateResponsePath();
    EXPECT_NE (chart.getResponsePath().getBounds(), low.getBounds()) << "the curve follows Freq without audio";
    EXPECT_LT (s.processor.getFilterCopy().getParam (1), 1000.0);
}

// The chart's tick takes the curve to see whether it changed, and the paint
// that follows takes it again: the curve is made again only when the design,
// the sample rate or the chart's size changed, and then it is the curve a
// fresh chart makes.
TEST (BrickWallChart, TheCurveIsMadeAgainOnlyForAnotherDesignOrSize)
{
    PanelScene s;
    auto& chart = s.chart();
    auto& shared = s.processor.getSharedData();
    const auto rate = shared.sampleRate.load();
    s.param (lfoAmountIndex).setValueNormalised (0.0f, false, 0.0);
    chart.updateResponsePath();

    struct Step { const char* what; std::function<void()> change; bool remade; };
    const Step steps[] = {
        { "nothing", [] {}, false },
        { "Freq", [&] { s.param (freqIndex).setValueNormalised (0.3f, false, 0.0); }, true },
        { "Freq as it was", [&] { s.param (freqIndex).setValueNormalised (0.3f, false, 0.0); }, false },
        { "Res", [&] { s.param (resIndex).setValueNormalised (0.9f, false, 0.0); }, true },
        { "the type", [&] { s.processor.setFilterType (6); }, true },
        { "the size", [&] { chart.setSize (chart.getWidth() - 30, chart.getHeight() - 20); }, true },
        { "the sample rate", [&] { shared.sampleRate = rate / 2.0; }, true },
        { "no sample rate", [&] { shared.sampleRate = 0.0; }, true },
        { "still no sample rate", [] {}, false },
        { "the rate back", [&] { shared.sampleRate = rate; }, true },
    };

    for (const auto& step : steps)
    {
        chart.updateResponsePath();
        const auto before = chart.getPathsMade();
        step.change();
        chart.updateResponsePath();
        chart.getPathTransform(); // a fit asked for meanwhile: that of the fitted path, which is another
        chart.updateResponsePath();
        EXPECT_EQ (chart.getPathsMade() - before, step.remade ? 1 : 0) << step.what;

        // The kept curve and its unity line are those a fresh chart draws.
        const auto kept = chart.getResponsePath();
        const auto keptDrawing = drawnCurve (chart, kept);

        BrickWallChart fresh (s.processor);
        fresh.setSize (chart.getWidth(), chart.getHeight());
        fresh.updateResponsePath();
        EXPECT_TRUE (kept == fresh.getResponsePath()) << step.what;
        EXPECT_EQ (countDiffering (keptDrawing, drawnCurve (fresh, fresh.getResponsePath())), 0) << step.what;
    }
}

// The own layer is drawn straight while the LFO sweeps the curve, and kept
// in an image while it stands still; a tick's rest in a sweep, or a change
// now and then, switches nothing (c: the layer changed at that tick, s: not;
// k: kept, d: drawn straight).
TEST (BrickWallChart, TheLayerIsDrawnStraightThroughASweepAndItsRests)
{
    struct Case { const char* what; const char* ticks; const char* kept; };
    const Case cases[] = {
        { "a sweep begins", "cccc", "kkdd" },
        { "a sweep rests for a tick", "cccscccsc", "kkddddddd" },
        { "a sweep rests for two", "cccssccc", "kkdddddd" },
        { "a sweep ends", "cccsssss", "kkdddkkk" },
        { "changes now and then", "cscsccsccs", "kkkkkkkkkk" },
        { "a second sweep", "cccssscccs", "kkdddkkkdd" },
    };

    for (const auto& c : cases)
    {
        BrickWallChart::KeepingChoice choice;
        std::string kept;
        for (const auto* t = c.ticks; *t != 0; ++t)
            kept += choice.next (*t == 'c') ? 'k' : 'd';
        EXPECT_EQ (kept, c.kept) << c.what;
    }
}

// What the chart draws before a block runs is what the block then runs.
TEST (BrickWallChart, TheCopyForTheChartIsTheDesignOfTheNextBlock)
{
    PanelScene s;
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    const auto play = [&] { block.clear(); s.processor.processBlock (block, midi); };
    s.param (lfoAmountIndex).setValueNormalised (0.0f, false, 0.0); // the LFO holds the cutoff still
    play();

    struct Step { int type; float freq, res; };
    const Step steps[] = {
        { 0, 0.3f, -1.0f }, { 0, -1.0f, 0.9f }, { 6, -1.0f, -1.0f }, { 0, -1.0f, 1.0f },
        { 2, 0.7f, 0.2f }, { 8, -1.0f, 0.6f }, { 1, 0.1f, -1.0f }, { 9, -1.0f, -1.0f },
    };

    for (const auto& step : steps)
    {
        if (step.type > 0)
            s.processor.setFilterType (step.type);
        if (step.freq >= 0.0f)
            s.param (freqIndex).setValueNormalised (step.freq, false, 0.0);
        if (step.res >= 0.0f)
            s.param (resIndex).setValueNormalised (step.res, false, 0.0);

        const auto drawn = s.processor.getFilterCopy();
        play();
        const auto ran = s.processor.getFilterCopy();
        EXPECT_EQ (drawn.getType(), ran.getType());
        for (int i = 0; i < RbjFilter::maxParams; ++i)
            EXPECT_NEAR (drawn.getParam (i), ran.getParam (i), 1.0e-3 * std::abs (ran.getParam (i)) + 1.0e-6)
                << "type " << step.type << " freq " << step.freq << " res " << step.res << " param " << i;
    }
}

// No sample rate yet, an empty path, or magnitudes that are not numbers:
// nothing is fitted or stroked, and nothing breaks.
TEST (BrickWallChart, DegenerateCurvesAreNotDrawn)
{
    PanelScene s;
    auto& chart = s.chart();
    const auto inner = chart.getLocalBounds().reduced (20);

    const auto strokes = [&] (const juce::Path& path)
    {
        return countOtherThan (drawnCurve (chart, path), field (chart), inner);
    };

    juce::Path empty, bracketsOnly;
    bracketsOnly.startNewSubPath (1.0f, 0.5f);
    bracketsOnly.startNewSubPath (1.0f, 1.5f);
    bracketsOnly.applyTransform (chart.getPathTransform());
    EXPECT_EQ (strokes (empty), 0);
    EXPECT_EQ (strokes (bracketsOnly), 0);

    // Before the host prepares anything the shared sample rate may be 0.
    auto& shared = s.processor.getSharedData();
    const auto rate = shared.sampleRate.load();
    shared.sampleRate = 0.0;
    chart.updateResponsePath();
    const auto bounds = chart.getResponsePath().getBounds();
    shared.sampleRate = rate;
    EXPECT_TRUE (std::isfinite (bounds.getWidth()) && std::isfinite (bounds.getHeight()));
    EXPECT_EQ (strokes (chart.getResponsePath()), 0) << "only the two bracket points";

    // A chart too small paints nothing of its own, and a tiny one does not break.
    chart.setSize (19, 100);
    EXPECT_EQ (countPaintedPixels (renderWith (19, 100, [&] (juce::Graphics& g) { chart.paint (g); })), 0);
    chart.setSize (0, 0);
    chart.updateResponsePath();
    renderWith (1, 1, [&] (juce::Graphics& g) { chart.paint (g); });
}

TEST (BrickWallChart, FrameThicknessFollowsTheSmallerSide)
{
    struct Case { int w, h; float thickness; };
    const Case cases[] = { { 400, 50, 2.0f }, { 30, 300, 2.0f }, { 100, 100, 4.0f }, { 133, 200, 5.32f }, { 500, 500, 5.32f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (litPanelThickness (c.w, c.h), c.thickness) << c.w << "x" << c.h;
}

/** The chart of the panel in a window, with real input. */
class BrickWallChartMouse : public PanelMouse
{
protected:
    BV_IconComboBox& combo() { return scene.chart().typeCombo; }
    void waitForHost() { waitUntilHostHeardAll(); }
};

TEST_F (BrickWallChartMouse, PressAndDragMoveFreqAndResInOneGestureEach)
{
    auto& chart = scene.chart();
    const auto w = chart.getWidth(), h = chart.getHeight();
    scene.host.clear();

    input.moveTo (DesktopInput::at (chart, { w / 4, h / 2 }));
    input.press();
    EXPECT_NEAR (scene.param (freqIndex).getValue(), 0.25f, 0.01f);
    EXPECT_NEAR (scene.param (resIndex).getValue(), 0.5f, 0.01f);

    // Dragged past the top right corner: both held at their ends.
    input.moveTo (DesktopInput::at (chart, { w * 3 / 4, h / 4 }));
    EXPECT_NEAR (scene.param (freqIndex).getValue(), 0.75f, 0.01f);
    EXPECT_NEAR (scene.param (resIndex).getValue(), 0.75f, 0.01f);
    input.moveTo (DesktopInput::at (chart, { w + 40, -30 }));
    EXPECT_FLOAT_EQ (scene.param (freqIndex).getValue(), 1.0f);
    EXPECT_FLOAT_EQ (scene.param (resIndex).getValue(), 1.0f);
    input.release();
    waitForHost();

    EXPECT_TRUE (oneGestureEach (scene.host, { 2, 3 })) << scene.host.events.joinIntoString (",");
    EXPECT_FALSE (scene.host.offMessageThread);
}

TEST_F (BrickWallChartMouse, ARightClickOrDragMovesNoParameter)
{
    auto& chart = scene.chart();
    const auto w = chart.getWidth(), h = chart.getHeight();
    const auto freq = scene.param (freqIndex).getValue(), res = scene.param (resIndex).getValue();
    scene.host.clear();

    // Far from the handle, then dragged across the chart with the button held.
    input.moveTo (DesktopInput::at (chart, { w / 8, h * 7 / 8 }));
    input.press (3);
    input.moveTo (DesktopInput::at (chart, { w * 7 / 8, h / 8 }));
    input.release (3);
    waitForHost();

    EXPECT_FLOAT_EQ (scene.param (freqIndex).getValue(), freq);
    EXPECT_FLOAT_EQ (scene.param (resIndex).getValue(), res);
    EXPECT_TRUE (scene.host.events.isEmpty()) << scene.host.events.joinIntoString (",");
}

TEST_F (BrickWallChartMouse, TypeChooserFadesWithHoverAndPress)
{
    auto& chart = scene.chart();
    auto& animator = chart.fader.getAnimator();
    const auto settle = [&] { pumpMessagesUntil ([&] { return ! animator.isAnimating(); }, 20000); pumpMessages (20); };

    EXPECT_TRUE (combo().isVisible()) << "shown until the pointer first leaves";
    EXPECT_EQ (combo().getSelectedIndex(), 0);

    input.moveTo (DesktopInput::at (chart, { 40, 150 }));
    settle();
    input.moveTo (DesktopInput::at (*scene.panel, { 490, 300 }));
    settle();
    EXPECT_FALSE (combo().isVisible()) << "gone once the pointer left the chart";

    input.moveTo (DesktopInput::at (chart, { 60, 150 }));
    settle();
    EXPECT_TRUE (combo().isVisible());
    EXPECT_FLOAT_EQ (combo().getAlpha(), 1.0f);

    // Moving onto the chooser is still over the chart: it stays.
    input.moveTo (DesktopInput::centreOf (combo()));
    settle();
    EXPECT_TRUE (combo().isVisible());

    input.moveTo (DesktopInput::at (chart, { 60, 150 }));
    input.press();
    settle();
    EXPECT_FALSE (combo().isVisible()) << "hidden while the chart is pressed";
    input.release();
    settle();
    EXPECT_TRUE (combo().isVisible());
}

using BrickWallChartOnOwnDisplay = PanelMouseOnOwnDisplay;

TEST_F (BrickWallChartOnOwnDisplay, TheTypeChooserMenuPicksTheType)
{
    auto& combo = scene.chart().typeCombo;
    pumpMessagesUntil ([&] { return ! scene.chart().fader.getAnimator().isAnimating(); }, 20000);
    ASSERT_TRUE (combo.isVisible()) << "shown until the pointer first leaves";

    // The user picks the fourth icon: band-pass with a 0 dB peak, which passes
    // far less of a 200 Hz tone at a 4 kHz centre than the low-pass did.
    scene.param (freqIndex).setRealValue (4000.0f);
    scene.param (resIndex).setValueNormalised (0.5f, true, 0.0);
    const auto lowPassLevel = levelAt200Hz (scene.processor);

    input.click (DesktopInput::centreOf (combo));
    ASSERT_TRUE (pumpMessagesUntil ([] { return openMenuRows().size() == BrickWallChart::numTypeIcons; }, 20000));
    pumpMessages (300); // a menu ignores a release in its first 250 ms
    saveSnapshot (renderComponent (*openMenuRows().getFirst()->getTopLevelComponent()), "panel-type-chooser-popup");
    input.click (openMenuRows()[3]->getScreenBounds().getCentre());
    pumpMessagesUntil ([] { return openMenuRows().isEmpty(); }, 20000);
    pumpMessages (60);

    EXPECT_EQ (scene.processor.getFilterType(), 4);
    EXPECT_EQ (combo.getSelectedIndex(), 3);
    const auto bandPassLevel = levelAt200Hz (scene.processor);
    EXPECT_LT (bandPassLevel, 0.25f * lowPassLevel) << lowPassLevel << " -> " << bandPassLevel;
}

// Every one of the nine types shows an icon of its own, and picking the icon a
// type shows sets exactly that type, whichever type was set before.
TEST_F (BrickWallChartOnOwnDisplay, EveryTypeShowsItsOwnIconAndItsIconPicksIt)
{
    auto& chart = scene.chart();
    auto& combo = chart.typeCombo;
    constexpr int numTypes = FendrilProcessor::numTypes;
    const auto settle = [&] { pumpMessagesUntil ([&] { return ! chart.fader.getAnimator().isAnimating(); }, 20000); pumpMessages (20); };
    const auto showType = [&] (int type)
    {
        scene.processor.setFilterType (type);
        runPostedMessages();
        pumpMessages (20);
    };

    int shownIndex[numTypes + 1] = {};
    juce::Image shown[numTypes + 1];
    const juce::Rectangle<int> iconArea (10, 6, combo.getWidth() - 20, combo.getHeight() - 12);
    for (int type = 1; type <= numTypes; ++type)
    {
        showType (type);
        shownIndex[type] = combo.getSelectedIndex();
        shown[type] = renderComponent (combo);
        EXPECT_GT (countOtherThan (shown[type], field (combo), iconArea), 10) << "type " << type << " shows an icon";

        for (int other = 1; other < type; ++other)
            EXPECT_GT (countDiffering (shown[type], shown[other]), 6) << "types " << other << " and " << type << " show the same icon";
    }

    for (int type = 1; type <= numTypes; ++type)
    {
        const auto before = type % numTypes + 1;
        showType (before);
        input.moveTo (DesktopInput::at (chart, { 60, 150 }));
        settle();
        ASSERT_TRUE (combo.isVisible());

        input.click (DesktopInput::centreOf (combo));
        ASSERT_TRUE (pumpMessagesUntil ([] { return ! openMenuRows().isEmpty(); }, 20000));
        pumpMessages (300); // a menu ignores a release in its first 250 ms
        const auto rows = openMenuRows();
        ASSERT_EQ (rows.size(), numTypes);
        ASSERT_TRUE (juce::isPositiveAndBelow (shownIndex[type], rows.size())) << "type " << type;
        input.click (rows[shownIndex[type]]->getScreenBounds().getCentre());
        pumpMessagesUntil ([] { return openMenuRows().isEmpty(); }, 20000);
        runPostedMessages();
        pumpMessages (20);

        EXPECT_EQ (scene.processor.getFilterType(), type) << "picked the icon of type " << type << " on type " << before;
        EXPECT_EQ (combo.getSelectedIndex(), shownIndex[type]);
    }
}
