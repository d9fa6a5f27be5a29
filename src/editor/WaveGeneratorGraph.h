#pragma once

#include "core/IdlingTimer.h"
#include "core/MySharedData.h"
#include "editor/CachedLayer.h"
#include "editor/ChooserFader.h"
#include "editor/ColorShiftingComponent.h"
#include "editor/WaveformComboBox.h"

class MidiParam;
class WaveGenerator;

/** The live picture of an LFO: a strip chart, scrolling right to left, of
    the values its generator publishes on the audio thread (one every 20
    samples), filled between the curve and the centre line and scaled by the
    depth parameter; a round handle that drags the rate (x) and the depth (y);
    and a wave chooser in the top right corner that fades in while the pointer
    is over the display.

    The persistent image keeps what was drawn; each paint appends only the
    values that arrived since the previous one, so the cost of a frame follows
    the number of new values, not the width. The gloss and the frame over the
    plot are kept in a layer of their own and drawn again only when the
    colours, the size or the display's place change. The generator's display
    queue is lock-free; this display is its only reader. Message thread only. */
class WaveGeneratorGraph : public ColorShiftingComponent,
                           public juce::ChangeListener,
                           private IdlingTimer
{
public:
    /** The generator may be null (the display then shows its background only). */
    explicit WaveGeneratorGraph (WaveGenerator* generator);
    ~WaveGeneratorGraph() override;

    static constexpr int ringSize = 512;
    static constexpr int timerIntervalMs = 50;
    static constexpr int minimumQueuedValues = 11;

    /** Shows the generator's current wave in the chooser (no change reaches the generator). */
    void showGeneratorWave();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Set by the owner right after construction and whenever it rebinds. */
    WaveGenerator* generator = nullptr;
    MidiParam* xParameter = nullptr;
    MidiParam* yParameter = nullptr;

    WaveformComboBox waveChooser { "wave" };
    ChooserFader fader { *this, waveChooser };

    const juce::Image& getImage() const noexcept { return image; }
    const CachedLayer& getFrameLayer() const noexcept { return frameLayer; }
    int getWritePosition() const noexcept { return writePosition; }
    float getLastY() const noexcept { return lastY; }

    /** The line of the newest values, as last drawn: one point per pixel column. */
    const juce::Path& getNewestLine() const noexcept { return stroke; }

private:
    bool tick() override;

    CachedLayer frameLayer; // over the plot and the handle, under the chooser
    juce::Image image;
    juce::Path stroke, fill; // the newest segment, kept to reuse their storage
    float lastY = 0.0f;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::Array<float> displayBuffer;
    int writePosition = 0;
    int bufferSize = ringSize;
    bool gestureOpen = false;
    juce::Point<float> shownHandle { -2.0f, -2.0f }; // the handle's parameters at the last repaint
    juce::Point<int> shownOnScreen;                   // where the frame's light was taken

    void appendNewValues();
    void endGestures();
    void setParametersFromMouse (juce::Point<float> position, bool clampFirst);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveGeneratorGraph)
};
