#pragma once

#include "core/InternalPlugin.h"
#include "dsp/FFTProcessor.h"
#include "dsp/RbjFilter.h"
#include "dsp/WaveGenProcessor.h"

#include <array>
#include <atomic>
#include <memory>

/** The product: a stereo filter of one of nine RBJ types whose cutoff a
    tempo-aware LFO sweeps, feeding a spectrum analyser.

    The audio thread owns the running filter. All nine designs are built up
    front, so a type change (from the panel or a loaded state, on any thread)
    is only a request that the next block carries out by switching designs:
    nothing is allocated, locked or deleted on the audio thread, and no thread
    ever sees a half-built or deleted filter. */
class FendrilProcessor : public InternalPlugin
{
public:
    FendrilProcessor();
    ~FendrilProcessor() override;

    const juce::String getName() const override { return "Fendril"; }

    void releaseResources() override {}
    void reset() override;
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    juce::AudioProcessorEditor* createEditor() override;
    void parameterValueChanged (int index, float newValue) override;

    void prepareAudio (double sampleRate, int maximumBlockSize) override;
    void processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    juce::Component* createUIComponent() override;
    void saveExtraState (juce::ValueTree tree) override;
    void loadExtraState (juce::ValueTree tree) override;

    /** Chooses the filter design 1..9; any other value only re-applies
        "Freq" and "Res" to the current design. Any thread but the audio thread. */
    void setFilterType (int type);

    int getFilterType() const noexcept { return filterType.load(); }

    /** A copy of the design that the audio road runs, or will run from its
        next block: a type, "Freq" or "Res" changed since the last block is
        applied as that block will (the cutoff at the LFO's last position), so
        the chart follows the handle while the host plays nothing. For the
        chart and for tests; takes no lock. Any thread but the audio thread. */
    RbjFilter getFilterCopy() const;

    static constexpr int smoothingSamples = 1024;
    static constexpr int numTypes = 9;

    /** How far the LFO swings the normalised cutoff either side of "Freq". */
    static constexpr double lfoSwing = 0.3;

    /** The cutoff (Hz) that the audio road runs for "Freq" at freqHz and an LFO
        value (already scaled by "LFO %") of lfo. */
    static float cutoffFor (float freqHz, float lfo) noexcept;

    float getLastCutoff() const noexcept { return lastCutoffPublished.load (std::memory_order_relaxed); }

    FFTProcessor& getAnalyser() noexcept { return analyser; }
    WaveGenProcessor& getLfoProcessor() noexcept { return lfoProcessor; }

private:
    std::atomic<int> filterType { 0 };
    juce::AudioBuffer<float> workBuffer;
    float lastCutoff = 0.0f;
    std::atomic<float> lastCutoffPublished { 0.0f };
    FFTProcessor analyser;
    WaveGenProcessor lfoProcessor;

    // Index 1..9: one design per type, owned here for the processor's life.
    std::array<std::unique_ptr<RbjFilter>, numTypes + 1> designs;
    RbjFilter* filter = nullptr;        // the running design (audio thread)
    int runningType = 1;

    std::atomic<int> requestedType { 1 };
    std::atomic<bool> reapplyRequested { false }, resetRequested { false };
    float lastFreq = -1.0f, lastRes = -1.0f;
    std::atomic<float> freqAtTypeRequest { -1.0f }, resAtTypeRequest { -1.0f };

    /** What the audio thread runs, published for other threads. */
    struct Published
    {
        std::atomic<juce::uint32> sequence { 0 };
        std::atomic<int> type { 1 };
        std::array<std::atomic<double>, RbjFilter::maxParams> params {};
        std::atomic<float> freq { -1.0f }, res { -1.0f }, lfo { 0.0f };
        std::atomic<bool> lfoRunning { false };
    } published;

    float lastLfo = 0.0f;
    bool lfoRan = false;

    void createParameters();
    void switchDesign (int type) noexcept;
    void applyFreqAndResTo (RbjFilter& f) const noexcept;
    void followParameters() noexcept;
    void sweepCutoff (int numSamples) noexcept;
    void publishDesign() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FendrilProcessor)
};
