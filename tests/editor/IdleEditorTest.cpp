#include "editor/EditorScene.h"
#include "editor/FendrilUI.h"
#include "editor/FFTGraphView.h"
#include "core/IdlingTimer.h"
#include "support/MessageBatches.h"
#include "support/SineFeeder.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <typeinfo>

// What the open editor paints while nothing moves: nothing. Each widget
// reads its state on its timer and repaints only when what it shows changed.
namespace
{
    constexpr int cutoffIndex = 2, lfoAmountIndex = 5;

    /** A window around the editor that counts what it repaints: whatever a
        child repaints, the window paints over it last. */
    struct RepaintCounter : juce::Component
    {
        explicit RepaintCounter (juce::Component& editor)
        {
            addAndMakeVisible (editor);
            setSize (editor.getWidth(), editor.getHeight());
        }

        void paintOverChildren (juce::Graphics& g) override
        {
            ++paints;
            area.add (g.getClipBounds());

            // The widgets that lie in the painted region, which may be several
            // rectangles apart. A paint of the whole window is the window
            // system's (an expose), not a widget's: it names nobody.
            if (g.getClipBounds() != getLocalBounds())
                noteWidgetsIn (g, *this);
        }

        void reset() { paints = 0; area.clear(); painted.clear(); }

        /** The painted widgets among these and their children. */
        std::vector<const juce::Component*> paintedAmong (std::initializer_list<const juce::Component*> widgets) const
        {
            std::vector<const juce::Component*> found;
            for (const auto* w : widgets)
                for (const auto* c : painted)
                    if (c == w || w->isParentOf (c))
                        found.push_back (c);
            return found;
        }

        int paints = 0;
        juce::RectangleList<int> area;
        std::set<const juce::Component*> painted;

    private:
        void noteWidgetsIn (juce::Graphics& g, const juce::Component& parent)
        {
            for (const auto* child : parent.getChildren())
            {
                if (! child->isVisible() || ! g.clipRegionIntersects (getLocalArea (child, child->getLocalBounds())))
                    continue;
                painted.insert (child);
                noteWidgetsIn (g, *child);
            }
        }
    };

    juce::String namesOf (const std::vector<const juce::Component*>& widgets)
    {
        juce::StringArray names;
        for (const auto* c : widgets)
            names.add (c->getName().isNotEmpty() ? c->getName() : juce::String (typeid (*c).name()));
        return names.joinIntoString (", ");
    }

    struct IdleEditor : public ::testing::Test
    {
        void SetUp() override
        {
            if (! hasDisplay() || ! input.isAvailable())
                GTEST_SKIP() << "needs the test display";

            // Away from the windows of other tests, with the pointer (whose
            // lock this test holds) off it: only the editor's own work counts.
            input.moveTo ({ 2, 2 });

            // No sweep: the LFO moves the curve only while audio plays.
            scene.processor.getParam (lfoAmountIndex)->setValueNormalised (0.0f, true, 0.0);
            counter = std::make_unique<RepaintCounter> (*scene.editor);
            window = std::make_unique<TestWindow> (*counter, juce::Point<int> (1300, 640));
        }

        void TearDown() override
        {
            window.reset();
            counter.reset();
        }

        /** Lets the editor settle, then counts the repaints of a second. */
        int repaintsOfAStillSecond()
        {
            pumpMessages (settleMs);
            counter->reset();
            pumpMessages (1000);
            return counter->paints;
        }

        juce::Rectangle<int> areaOf (juce::Component& c) const
        {
            return counter->getLocalArea (&c, c.getLocalBounds());
        }

        FendrilUI& panel() { return *dynamic_cast<FendrilUI*> (scene.editor->getContent()); }

        // Long enough for the analyser's trails to fade away (they fade over
        // about three seconds of ticks) and for the advert to decide.
        static constexpr int settleMs = 4000;

        DesktopInput input;
        EditorScene scene;
        std::unique_ptr<RepaintCounter> counter;
        std::unique_ptr<TestWindow> window;
    };
}

TEST_F (IdleEditor, AStillEditorRepaintsNothingWhetherTheEffectIsOnOrOff)
{
    struct Case { const char* what; float enabled; };
    for (const auto& c : { Case { "on", 1.0f }, Case { "switched off", 0.0f } })
    {
        scene.processor.getParam (0)->setValueNormalised (c.enabled, true, 0.0);
        EXPECT_EQ (repaintsOfAStillSecond(), 0) << c.what << ": repainted " << counter->area.getBounds().toString();
    }
}

// The plug-in's idle ticks come at the frames of the editor's window, in the
// messages that JUCE's window sends for them anyway: an open editor with
// nothing to do wakes the message thread no more often than its window does.
TEST_F (IdleEditor, TheIdleTicksComeInTheFramesOfTheEditorsWindow)
{
    struct Idler : IdlingTimer
    {
        Idler() : IdlingTimer (5, IdleTickGroup::periodMs, 20) {}
        ~Idler() override { stop(); }
        bool tick() override { if (onTick) onTick(); return false; }
        std::function<void()> onTick;
    };

    MessageBatches batches;
    bool recording = false;
    juce::VBlankAttachment frames (scene.editor.get(), [&] { if (recording) batches.note ('f'); });
    Idler idler;
    idler.onTick = [&] { if (recording) batches.note ('t'); };
    idler.start();

    pumpMessages (settleMs / 4);
    ASSERT_TRUE (idler.isIdling());
    recording = true;
    pumpMessages (1000);
    recording = false;
    pumpMessages (20);

    const auto ticked = batches.holding ('t');
    EXPECT_GE (ticked.size(), 5u);
    for (const auto& batch : ticked)
        EXPECT_NE (batch.find ('f'), std::string::npos) << "an idle tick came in a message of its own";
}

TEST_F (IdleEditor, AMovedHandleRepaintsTheChartAndItsSliderOnly)
{
    scene.processor.getParam (0)->setValueNormalised (1.0f, true, 0.0);
    ASSERT_EQ (repaintsOfAStillSecond(), 0);

    scene.processor.getParam (cutoffIndex)->setValueNormalised (0.3f, true, 0.0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return counter->paints > 0; }, 5000));
    pumpMessages (300);

    // Within the product panel (the top bar above it follows the preset's
    // state on its own terms).
    auto& chart = panel().getChart();
    const auto chartAndSlider = areaOf (chart).getUnion (areaOf (*panel().getSlider (cutoffIndex)));
    auto inPanel = counter->area;
    inPanel.clipTo (areaOf (panel()));
    EXPECT_TRUE (chartAndSlider.contains (inPanel.getBounds())) << inPanel.getBounds().toString() << " outside " << chartAndSlider.toString();
}

// A moved control repaints the widgets that show it, and nothing in the bar
// above the panel: no preset is loaded here, so the preset box shows its
// placeholder all along.
TEST_F (IdleEditor, AMovedControlRepaintsItsOwnWidgetsAndNothingInTheTopBar)
{
    scene.processor.getParam (0)->setValueNormalised (1.0f, true, 0.0);
    ASSERT_EQ (repaintsOfAStillSecond(), 0);

    auto& ui = panel();
    auto& bar = scene.bar();
    std::initializer_list<const juce::Component*> topBar { &bar.presetsComboBox, &bar.enabledButton, &bar.liveButton, &bar.menuButton,
                                                           &bar.saveButton, &bar.browseButton, &bar.nextButton, &bar.previousButton,
                                                           &bar.cpuMonitor, &bar.metronome, &bar.favouritesButton };

    struct Case { const char* control; int index; const juce::Component* shows; };
    for (const auto& c : { Case { "Freq", cutoffIndex, &ui.getChart() },
                           Case { "Res", 3, &ui.getChart() },
                           Case { "LFO Freq", 4, &ui.getLfoGraph() },
                           Case { "Mix", 1, nullptr } })
    {
        counter->reset();
        for (const auto value : { 0.3f, 0.6f })
        {
            scene.processor.getParam (c.index)->setValueNormalised (value, true, 0.0);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return counter->paints > 0; }, 5000)) << c.control;
            pumpMessages (300);
        }

        EXPECT_EQ (namesOf (counter->paintedAmong (topBar)), juce::String()) << c.control;
        EXPECT_FALSE (counter->paintedAmong ({ ui.getSlider (c.index) }).empty()) << c.control;
        if (c.shows != nullptr)
            EXPECT_FALSE (counter->paintedAmong ({ c.shows }).empty()) << c.control;

        // The moved slider's value label turns back into its name a second later.
        pumpMessages (1500);
    }
}

// The analyser's trails are drawn while audio comes and fade away after it
// stops; then the view is blank and nothing is painted any more.
TEST_F (IdleEditor, TheAnalyserPaintsWhileAudioComesAndStopsOnceItsTrailsHaveFaded)
{
    scene.processor.getParam (0)->setValueNormalised (1.0f, true, 0.0);
    ASSERT_EQ (repaintsOfAStillSecond(), 0);

    auto* analyser = dynamic_cast<FFTGraphView*> (panel().getChart().getAnalyserView());
    ASSERT_NE (analyser, nullptr);

    SineFeeder feeder;
    const auto end = juce::Time::getMillisecondCounter() + 1000;
    while (juce::Time::getMillisecondCounter() < end)
    {
        feeder.feed (scene.processor, 440.0, 1024);
        pumpMessages (20);
    }
    EXPECT_GT (counter->paints, 5);
    EXPECT_TRUE (analyser->isMoving());

    // The fade runs on the view's timer, which a loaded machine slows down:
    // wait for it to end, however long that takes, then watch a still second.
    // (The load meter in the top bar may still be settling: only the chart counts here.)
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! analyser->isMoving(); }, 30000));
    repaintsOfAStillSecond();
    EXPECT_FALSE (counter->area.intersectsRectangle (areaOf (panel().getChart()))) << counter->area.getBounds().toString();
    EXPECT_FALSE (analyser->isMoving());
    EXPECT_EQ (countPaintedPixels (analyser->getImage()), 0) << "the faded trails leave a blank view";
}

// The analyser's trails and the LFO's wave move over the chart's own picture
// and under the LFO's gloss and frame: those are drawn again only when what
// they show changes, not at every frame that moves over or under them.
TEST_F (IdleEditor, StillLayersAreDrawnOnlyWhenWhatTheyShowChanges)
{
    // The first blocks bring the running design to the settings (the LFO's
    // sweep was switched off without audio): the chart shows that once.
    SineFeeder feeder;
    const auto play = [&] (int ms)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (juce::Time::getMillisecondCounter() < end)
        {
            feeder.feed (scene.processor, 440.0, 1024);
            pumpMessages (20);
        }
    };
    scene.processor.getParam (0)->setValueNormalised (1.0f, true, 0.0);
    play (300);
    auto* analyser = dynamic_cast<FFTGraphView*> (panel().getChart().getAnalyserView());
    ASSERT_NE (analyser, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! analyser->isMoving(); }, 30000));
    pumpMessages (500);

    const auto& chartLayer = panel().getChart().getOwnLayer();
    const auto& lfoLayer = panel().getLfoGraph().getFrameLayer();
    const auto draws = [&] { return std::pair (chartLayer.getDrawCount(), lfoLayer.getDrawCount()); };

    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool chartRedraws, lfoRedraws;
    };

    const Step steps[] = {
        { "audio plays", [&]
          {
              play (1000);
              EXPECT_GT (counter->paints, 5) << "the analyser and the wave move";
          }, false, false },
        { "the handle moves", [&] { scene.processor.getParam (cutoffIndex)->setValueNormalised (0.3f, true, 0.0); }, true, false },
        { "the window moves", [&] { counter->setTopLeftPosition (counter->getPosition() + juce::Point<int> (40, 30)); }, true, true },
        { "audio plays while the LFO sweeps", [&]
          {
              scene.processor.getParam (lfoAmountIndex)->setValueNormalised (1.0f, true, 0.0);
              play (1000);
              EXPECT_FALSE (chartLayer.isKeepingDrawing()) << "a curve that changes at every tick is drawn straight";
              scene.processor.getParam (lfoAmountIndex)->setValueNormalised (0.0f, true, 0.0);
              play (500);
          }, true, false },
        { "audio plays without a sweep", [&] { play (1000); }, false, false },
    };

    for (const auto& step : steps)
    {
        counter->reset();
        const auto before = draws();
        step.change();
        if (step.chartRedraws || step.lfoRedraws)
            ASSERT_TRUE (pumpMessagesUntil ([&] { return draws() != before; }, 5000)) << step.what;
        pumpMessages (300);

        EXPECT_TRUE (chartLayer.isKeepingDrawing()) << step.what << ": a still picture is kept";
        const auto after = draws();
        EXPECT_EQ (after.first != before.first, step.chartRedraws) << step.what << ": the chart's own picture";
        EXPECT_EQ (after.second != before.second, step.lfoRedraws) << step.what << ": the LFO's gloss and frame";
    }
}
