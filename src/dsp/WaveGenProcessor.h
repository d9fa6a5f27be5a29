#pragma once

#include "core/InternalPlugin.h"
#include "dsp/WaveGenerator.h"

#include <atomic>

/** Hz of one cycle every `measures` bars; a tempo of 0 counts as 120 bpm and
    0 beats as 4. Below 1/256 measure the result is 1/256 Hz. */
double measuresToHz (double measures, double tempo, double beatsPerBar) noexcept;

/** The LFO as an internal processor named "LFO": a band-limited generator
    whose rate follows "Freq" in measures (tempo-synchronised), Hz, seconds,
    milliseconds or semitones, whose phase is aligned with the host's bar when
    the transport starts, and whose wave leaves as a stereo signal scaled by
    "Amp".

    The product embeds one: it exposes parameters 0..3, calls updateFrequency()
    when the tempo changes and advances and reads the generator itself. */
class WaveGenProcessor : public InternalPlugin
{
public:
    enum ParameterIndex { freqIndex = 0, ampIndex, warpIndex, phaseIndex, toneIndex, toneDepthIndex, pitchOffsetIndex, numParameters };

    WaveGenProcessor();
    ~WaveGenProcessor() override;

    const juce::String getName() const override { return "LFO"; }

    void prepareAudio (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    juce::Component* createUIComponent() override;
    juce::AudioProcessorEditor* createEditor() override;
    void releaseResources() override {}

    void saveExtraState (juce::ValueTree tree) override;
    void loadExtraState (juce::ValueTree tree) override;

    void parameterValueChanged (int index, float newValue) override;

    /** Turns "Freq" into the generator's rates at the shared sample rate and
        tempo. Does nothing without a play head or a sample rate. Any thread;
        real-time safe. */
    void updateFrequency() noexcept;

    /** Advances the phase to where it would be had it started with the bar. */
    void syncPhaseToHost (const juce::AudioPlayHead::PositionInfo& position) noexcept;

    /** One block: frequency and tempo follow-up, bar alignment, the wave into
        the internal buffer and the "Amp" gain ramp. Audio thread. */
    void renderBlock (int numSamples) noexcept;

    const juce::AudioBuffer<float>& getInternalBuffer() const noexcept { return internalBuffer; }

    WaveGenerator generator;

    /** The tempo of the latest frequency update (120 when the host gives none). */
    double lastTempo = 0.0;
    float lastAmplitude = 0.0f;
    bool wasPlaying = false;

private:
    juce::AudioBuffer<float> internalBuffer { 2, 1024 };
    int internalCapacity = 1024;

    void createParameters();
    /** "Freq" with units the processor cannot read runs at half a measure;
        renaming the units allocates, so only the message thread repairs them. */
    void repairUnitsIfNeeded();

    /** Passes one parameter's value on to the generator. Any thread;
        real-time safe (host automation reaches it on the audio thread). */
    void applyToGenerator (int index);
    float getAmplitude() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveGenProcessor)
};
