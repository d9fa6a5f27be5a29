#pragma once

#include "dsp/AudioFifo.h"
#include "dsp/BandLimitResiduals.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <vector>

/** The framework's periodic-wave engine: six shapes from a phase in radians,
    a phase warp, a smoothed phase offset, hard sync of the tone oscillator to
    a master oscillator, and, for audio-rate blocks, band-limiting of every
    jump and corner with minimum-phase step and ramp residuals.

    Two ways of use: renderBlock() writes the wave of a block into a buffer;
    advance() only moves the phase, after which the caller evaluates
    getWaveValue (warpPhase (phase)).

    Threads: rendering and advancing belong to one audio thread. The settings
    below that other threads may write (the rates, ratios, warp, wave type and
    the phase-offset target) are atomics; the pending corrections and the
    phase-offset ramp are touched only by the rendering thread, and a wave-type
    change from elsewhere only asks that thread to drop the corrections. The
    display FIFO is sized once at construction and never resized. */
class WaveGenerator
{
public:
    using BlepEventList = ::BlepEventList;

    enum WaveType { sine = 0, sawDown = 1, sawUp = 2, triangle = 3, square = 4, smoothedRandom = 5 };
    enum RenderMode { bandLimited = 0, plain = 2 };

    /** One display value every this many samples. */
    static constexpr int displayInterval = 20;

    /** Display values the FIFO holds: over 3 s of display at 48 kHz. */
    static constexpr int displayFifoCapacity = 8192;

    /** The block length rendered in one pass before prepare() says otherwise. */
    static constexpr int defaultMaximumBlockSize = 4096;

    WaveGenerator();
    ~WaveGenerator();

    /** Call while nothing renders: stores the rate, resets the phase-offset
        ramp to 50 ms and reserves the block storage (longer blocks are
        rendered in passes of at most that length, so rendering never allocates). */
    void prepare (float sampleRate, int maximumBlockSize = defaultMaximumBlockSize);

    /** Any thread. The pending corrections are dropped before the next block. */
    void setWaveType (int type) noexcept;
    int getWaveType() const noexcept { return waveType.load (std::memory_order_relaxed); }

    /** Base increment = 2 pi x Hz / sample rate; returns the master increment. */
    float setFrequency (float baseIncrement) noexcept;

    /** Tone-to-master interval in semitones; returns the new tone ratio. */
    float setToneInterval (float semitones) noexcept;
    float getToneInterval() const noexcept;

    /** The phase offset (radians) the generator ramps to over 50 ms. Any thread. */
    void setPhaseAngleTarget (float radians) noexcept { phaseAngleTarget.store (radians, std::memory_order_relaxed); }
    float getPhaseAngleTarget() const noexcept { return phaseAngleTarget.load (std::memory_order_relaxed); }

    /** The wave at phase x (radians, normally 0 .. 2 pi). The smoothed random
        wave takes one random step per call. */
    float getWaveValue (float x) noexcept;

    /** Starts the smoothed random wave's steps from a given seed, for runs
        that must repeat. Call while nothing renders. */
    void seedRandom (juce::int64 seed) noexcept { random.setSeed (seed); }

    /** x bent by the warp amount, wrapped into 0 .. 2 pi. */
    float warpPhase (float x) const noexcept;

    /** Moves the phase on by n samples without rendering, feeding the display. */
    void advance (int numSamples) noexcept;

    /** Adds numSamples of the wave into the first two channels of buffer. */
    void renderBlock (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    void saveState (juce::ValueTree tree) const;
    void loadState (juce::ValueTree tree);

    //==============================================================================
    // Band-limiting of discontinuities.
    void buildBlepTables() const { BlepTables::get(); }
    void setBlepAmount (float amount) noexcept { events.setAmount (amount); }
    void addBlepEvent (BlepEvent event) noexcept { events.add (event); }
    void mixBlepEvents (float* samples, int numSamples) noexcept { events.mix (samples, numSamples); }
    void resetBlepEvents() noexcept { events.clear(); }

    /** The rendering thread's view of the pending corrections. */
    const BlepEventList& getBlepEvents() const noexcept { return events; }

    //==============================================================================
    // Settings that callers read and write directly.
    std::atomic<float> blepOvertoneDepth { 128.0f };
    std::atomic<float> masterRate { 0.0f };
    std::atomic<float> masterPitchOffset { 1.0f };
    std::atomic<float> rate { 0.0f };
    std::atomic<float> toneOffset { 1.0f };
    std::atomic<float> phase { 0.01f };
    std::atomic<float> increment { 0.1f };
    std::atomic<float> volume { 1.0f };
    std::atomic<float> pan { 0.5f };
    std::atomic<float> skew { 0.0f };
    std::atomic<bool> stereo { false };
    std::atomic<bool> hardSync { true };
    std::atomic<int> renderMode { plain };

    /** Display values, one every displayInterval samples; read by wave displays. */
    AudioFifo displayFifo;

    // Rendering state, owned by the rendering thread.
    float masterPhase = 0.0f;
    float warpedPhase = 0.0f;
    float lastWarpedPhase = 0.0f;
    float lastValue = 0.0f;
    float sampleRate = 44100.0f;
    std::array<float, 2> lastGains { 0.0f, 0.0f };

    /** The samples of the latest rendered pass. */
    const std::vector<float>& getBlock() const noexcept { return block; }
    int getBlockSize() const noexcept { return blockSize; }

private:
    BlepEventList events;
    std::atomic<int> waveType { square };
    std::atomic<bool> eventsResetPending { false };
    std::atomic<float> phaseAngleTarget { 0.0f };
    juce::LinearSmoothedValue<float> phaseAngle;
    juce::SingleThreadedIIRFilter outputFilter;
    juce::Random random;
    std::vector<float> block;
    int blockSize = 0;
    int displayCounter = 0;

    void renderPass (juce::AudioBuffer<float>& buffer, int offset, int numSamples) noexcept;
    void renderSamples (int numSamples) noexcept;
    void detectDiscontinuity (int type, int sampleIndex, float delta) noexcept;
    void filterBlock (int numSamples) noexcept;
    void feedDisplayFromBlock (int numSamples) noexcept;
    void addToChannel (juce::AudioBuffer<float>& buffer, int channel, int offset, int numSamples) noexcept;
    void applyPendingRequests() noexcept;
    float waveValue (int type, float x) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveGenerator)
};

/** sin (x) from a 100-point table with linear interpolation (x in radians). */
float lookupSine (float x) noexcept;

/** The triangle shape: 0 at 0, +1 at pi/2, -1 at 3 pi/2. */
float triangleWave (float x) noexcept;
