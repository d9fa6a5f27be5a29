#pragma once

#include "core/IdlingTimer.h"
#include "editor/BV_IconComboBox.h"
#include "editor/CachedLayer.h"
#include "editor/ChooserFader.h"
#include "editor/ColorShiftingComponent.h"
#include "editor/PanelLayers.h"

#include <array>
#include <memory>
#include <optional>

class FFTGraphView;
class FendrilProcessor;
class MidiParam;

/** The product's filter chart: the analyser's trail fills it, the magnitude
    response of the design the audio road runs is drawn as a curve, a round
    handle marks the cutoff ("Freq", x) and resonance ("Res", y) and drags
    them, and an icon chooser in the top right corner picks the filter type.

    The curve comes from a copy of the running design
    (FendrilProcessor::getFilterCopy), so painting takes no lock that the
    audio thread takes. While the LFO sweeps the cutoff, a ring on the curve
    shows where the running cutoff is now.

    What the chart draws itself lies under the analyser in a layer of its
    own, kept in an image: the analyser's trails move over it twenty times a
    second, and the layer is drawn again only when the curve, the handle,
    the ring, the colours or the chart's place change. While the LFO sweeps
    the curve, it changes at every tick and is drawn straight onto the
    window instead. Message thread only. */
class BrickWallChart : public ColorShiftingComponent,
                       public juce::ChangeListener,
                       private IdlingTimer
{
public:
    explicit BrickWallChart (FendrilProcessor& processor);
    ~BrickWallChart() override;

    static constexpr int timerIntervalMs = 50;
    static constexpr int numTypeIcons = 9;

    /** The filter type (1..9) that a chooser index stands for: every type has
        an icon of its own, in the order of the types. */
    static int typeForIndex (int index) noexcept;

    /** The chooser index that shows a filter type; -1 for a value that is no
        type (the chooser is then left as it is). */
    static int indexForType (int type) noexcept;

    /** Shows the processor's filter type in the chooser; never changes the type. */
    void showProcessorType();

    /** Rebuilds the response curve from the running design and fits it to
        the chart, unless the design and the size are those it was made from. */
    void updateResponsePath();

    /** How many times the response curve was made. */
    int getPathsMade() const noexcept { return pathsMade; }

    /** The fit of the current path's bounds onto (4, 4, w - 8, h - 8), larger
        magnitudes higher up; stored and returned. */
    juce::AffineTransform getPathTransform();

    /** Strokes the curve (a copy, fitted again to the chart's inner area) over
        the chart's field colour. */
    void drawResponse (juce::Graphics&, juce::Path path);

    /** Draws what the chart shows under the analyser: field, curve, handle
        and frame. Nothing when the chart is under 20 pixels wide or high. */
    void paintOwnLayer (juce::Graphics&);

    /** The cached layer that paintOwnLayer draws into. */
    const CachedLayer& getOwnLayer() const noexcept { return ownLayer; }

    const juce::Path& getResponsePath() const noexcept { return responsePath; }
    juce::Component* getAnalyserView() const noexcept { return analyserView.get(); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void focusLost (FocusChangeType) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Whether the own layer is kept in an image, tick by tick: it is drawn
        straight once it changed at three ticks in a row (an LFO sweeps the
        curve), and kept again once it stood still for three. A change now
        and then, or a sweep's rest of a tick, switches nothing: a switch
        makes or drops an image. */
    struct KeepingChoice
    {
        static constexpr int ticksToSwitch = 3;
        int changing = 0, still = 0;
        bool keeping = true;

        /** The choice after a tick at which the layer changed, or did not. */
        bool next (bool changed) noexcept
        {
            changing = changed ? juce::jmin (changing + 1, ticksToSwitch) : 0;
            still = changed ? 0 : juce::jmin (still + 1, ticksToSwitch);
            if (changing == ticksToSwitch)
                keeping = false;
            else if (still == ticksToSwitch)
                keeping = true;
            return keeping;
        }
    };

    BV_IconComboBox typeCombo { {} };
    ChooserFader fader { *this, typeCombo };

private:
    bool tick() override;

    CachedLayer ownLayer { [this] (juce::Graphics& g) { paintOwnLayer (g); }, true }; // behind every other child
    PanelLayers panelLayers; // the gloss and the frame, while the curve moves under them
    juce::Path responsePath;
    juce::AffineTransform pathTransform;
    std::unique_ptr<juce::Component> analyserView;
    FFTGraphView* analyser = nullptr; // the analyser view, when it is one
    FendrilProcessor& processor;
    MidiParam* cutoffParam = nullptr;
    MidiParam* resonanceParam = nullptr;
    bool gestureOpen = false;
    float runningCutoff = 0.0f;
    KeepingChoice keepingChoice;

    /** What the chart's own paint shows, besides colours and size. */
    struct Shown
    {
        juce::Path curve;
        float cutoff = -1.0f, resonance = -1.0f, running = 0.0f;
        bool sweeping = false;
        juce::Point<int> onScreen; // the frame's light and the colours' drift follow it

        bool operator== (const Shown& other) const noexcept
        {
            return curve == other.curve && cutoff == other.cutoff && resonance == other.resonance
                   && running == other.running && sweeping == other.sweeping && onScreen == other.onScreen;
        }
    };

    Shown lastShown;

    /** What the response path was made from: the chart's size and, with a
        design, its coefficients, the sample rate and the cutoff's range. */
    struct PathSource
    {
        juce::Point<int> size;
        std::array<double, 10> values {};

        bool operator== (const PathSource&) const = default;
    };

    std::optional<PathSource> pathSource;
    juce::AffineTransform madeTransform; // the fit the response path was made with
    int pathsMade = 0;

    /** Takes what the chart would show now; true when it differs from the last take. */
    bool takeShownState();
    void setParametersFromMouse (juce::Point<float> position);
    void endGestures();
    void paintRunningCutoff (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrickWallChart)
};
