/*
 * Runs an oscillator from a phase in radians and adds its wave to an audio buffer with volume and
 * pan. Each pass computes plain wave values, corrects jumps and corners with band-limiting events,
 * applies a high-pass, feeds a display queue and mixes into the channels. The advance method moves
 * the same phase and display count without producing sound. Settings are atomics; pending ones
 * that touch the event list or the angle ramp are taken over at the start of a render or advance.
 * Changed pitch ratios reach the rates when setFrequency is next called.
 */
#include "dsp/WaveGenerator.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float pi = 3.1415927f;
    constexpr float twoPi = 6.2831855f;
    constexpr float halfPi = pi / 2.0f;

    constexpr int sineTableSize = 100;
    constexpr float phaseAngleRampSeconds = 0.05f;
    constexpr float displayLimit = 10.0f;
    constexpr float outputFilterMinimumHz = 20.0f;
    constexpr float cornerProbe = 0.0001f;

    struct SineTable
    {
        std::array<float, sineTableSize> values {};

        SineTable()
        {
            // The angles are accumulated in single precision, as the table always has been.
            int i = 0;
            // The step is a hundredth of a turn. The test on i keeps rounding in the sum from
            // writing past the last entry.
            for (float a = 0.0f; a < twoPi && i < sineTableSize; a += 0.06283186f)
                values[(size_t) i++] = std::sin (a);
            jassert (i == sineTableSize);
        }
    };

    const SineTable& sineTable()
    {
        static const SineTable table;
        return table;
    }

    /** std::fmod (x, m), with the common cases done by one exact subtraction
        (for m <= x < 2m the difference x - m is exact). */
    inline float modulo (float x, float m) noexcept
    {
        // A NaN fails both range tests and comes back from fmod as NaN. Negative input keeps its
        // sign, which is why wrapPhase exists.
        if (x >= 0.0f && x < m)
            return x;
        if (x >= m && x < 2.0f * m)
            return x - m;
        return std::fmod (x, m);
    }

    // Adds a turn to negative remainders: -1 becomes about 5.283.
    inline float wrapPhase (float x) noexcept
    {
        x = modulo (x, twoPi);
        return x < 0.0f ? x + twoPi : x;
    }

    float finiteOr (const juce::var& v, float fallback)
    {
        // The test follows the narrowing to float, so a double too large for a float is replaced
        // as well.
        const auto x = (float) (double) v;
        return std::isfinite (x) ? x : fallback;
    }

    // These names are the keys of saved states. After a rename, older states would fall back to
    // the values in loadState.
    const juce::Identifier waveTypeId ("waveType"), masterPitchOffsetId ("masterPitchOffset"), volumeId ("volume"),
                           panId ("pan"), skewId ("skew"), blepOvertoneDepthId ("blepOvertoneDepth"),
                           phaseAngleTargetId ("phaseAngleTarget"), stereoId ("stereo"), hardSyncId ("hardSync"),
                           toneOffsetId ("toneOffset");
}

//==============================================================================
float lookupSine (float x) noexcept
{
    // A NaN or infinity would otherwise reach the conversion to an int index, which is undefined
    // for them.
    if (! std::isfinite (x))
        return 0.0f;

    if (x < 0.0f || x >= twoPi)
        x = wrapPhase (x);

    const auto& table = sineTable().values;
    // Linear interpolation between neighbouring entries: an angle of 1.0 gives position 15.915, so
    // the result lies 91.5 % of the way from entry 15 to entry 16.
    const auto pos = x / twoPi * (float) sineTableSize;
    const auto whole = std::trunc (pos);
    // A tiny negative angle can round up to a full turn in wrapPhase. The position is then 100,
    // and the remainder takes it back to entry 0.
    const auto i = (int) whole % sineTableSize;
    const auto frac = (float) ((double) pos - (double) whole);
    const auto a = table[(size_t) i], b = table[(size_t) ((i + 1) % sineTableSize)];
    return frac == 1.0f ? b : a + (b - a) * frac;
}

// The quarter-turn shift puts the value 0 at angle 0, the peak 1 at pi / 2 and the trough -1 at 3
// pi / 2. detectDiscontinuity relies on the corners being there.
float triangleWave (float x) noexcept
{
    auto u = (double) modulo (x + halfPi, twoPi) / (double) twoPi;
    if (u < 0.0)
        u += 1.0;

    const auto y = u < 0.5 ? 2.0 * u : 1.0 - 2.0 * (u - 0.5);
    return (float) (2.0 * (y - 0.5));
}

//==============================================================================
WaveGenerator::WaveGenerator()
{
    // Builds the shared table now, so that rendering does not have to.
    sineTable();
    buildBlepTables();

    displayFifo.setSize (displayFifoCapacity);
    phaseAngle.reset ((int) std::floor (sampleRate * phaseAngleRampSeconds));
    block.resize ((size_t) defaultMaximumBlockSize, 0.0f);
}

WaveGenerator::~WaveGenerator() = default;

void WaveGenerator::prepare (float newSampleRate, int maximumBlockSize)
{
    // An unusable rate is ignored and the previous one stays in force.
    if (newSampleRate > 0.0f && std::isfinite (newSampleRate))
        sampleRate = newSampleRate;

    // The ramp lasts 50 ms, 2400 steps at 48000 Hz. Setting current and target together afterwards
    // means that no glide is left over from before.
    phaseAngle.reset ((int) std::floor (sampleRate * phaseAngleRampSeconds));
    phaseAngle.setCurrentAndTargetValue (phaseAngleTarget.load (std::memory_order_relaxed));

    // The block only grows. A longer request in renderBlock is split into passes of this size, so
    // rendering does not allocate.
    if (maximumBlockSize > (int) block.size())
        block.resize ((size_t) maximumBlockSize, 0.0f);

    buildBlepTables();
}

void WaveGenerator::setWaveType (int type) noexcept
{
    // The type is stored before the flag, whose release pairs with the acquire in
    // applyPendingRequests: a renderer that sees the flag also sees the new type. The events are
    // left for that thread to clear.
    waveType.store (type, std::memory_order_relaxed);
    eventsResetPending.store (true, std::memory_order_release);
}

// The base increment is in radians per sample. With a base of 0.1, a tone ratio of 1.5 and a
// master ratio of 1, the tone runs at 0.15 and the master at 0.1, which is returned.
float WaveGenerator::setFrequency (float baseIncrement) noexcept
{
    const auto tone = baseIncrement * toneOffset.load (std::memory_order_relaxed);
    const auto master = baseIncrement * masterPitchOffset.load (std::memory_order_relaxed);

    rate.store (tone, std::memory_order_relaxed);
    masterRate.store (master, std::memory_order_relaxed);
    increment.store (tone, std::memory_order_relaxed);
    return master;
}

// The interval counts from the master pitch. With a master ratio of 2, 7 semitones give 2^(19/12),
// about 2.997. The master ratio must be positive, or the logarithm is not finite.
float WaveGenerator::setToneInterval (float semitones) noexcept
{
    const auto master = 12.0f * std::log2 (masterPitchOffset.load (std::memory_order_relaxed));
    const auto ratio = std::pow (2.0f, (master + semitones) / 12.0f);
    toneOffset.store (ratio, std::memory_order_relaxed);
    return ratio;
}

float WaveGenerator::getToneInterval() const noexcept
{
    return 12.0f * std::log2 (toneOffset.load (std::memory_order_relaxed))
         - 12.0f * std::log2 (masterPitchOffset.load (std::memory_order_relaxed));
}

//==============================================================================
float WaveGenerator::getWaveValue (float x) noexcept
{
    return waveValue (waveType.load (std::memory_order_relaxed), x);
}

// The fixed shapes depend on x alone, while the smoothed random wave ignores x and moves its state
// on every call. The square tests x directly and so expects it already wrapped to one turn.
float WaveGenerator::waveValue (int type, float x) noexcept
{
    switch (type)
    {
        case sine:     return lookupSine (x);
        // The half-turn shift makes both saws cross 0 at angle 0 and jump at pi, the place where
        // detectDiscontinuity looks.
        case sawDown:  return -(modulo (x + pi, twoPi) / pi - 1.0f);
        case sawUp:    return modulo (x + pi, twoPi) / pi - 1.0f;
        case triangle: return triangleWave (x);
        case square:   return x >= pi ? -1.0f : 1.0f;

        case smoothedRandom:
        {
            // A random walk whose step is limited by the rate: at 0.001 radians per sample it
            // moves by at most 0.01. It goes on from lastValue, so after a change of type it
            // starts at the last rendered sample.
            const auto limit = 10.0f * std::abs (rate.load (std::memory_order_relaxed));
            const auto step = std::clamp (2.0f * (random.nextFloat() - 0.5f), -limit, limit);
            lastValue = std::clamp (lastValue + step, -1.0f, 1.0f);
            return lastValue;
        }

        default: return 0.0f;
    }
}

// Bends the phase by a cosine. With a skew of 0.5, angle 0 moves to 0.5 and pi to pi - 0.5, which
// shortens that half of the cycle and lengthens the other.
float WaveGenerator::warpPhase (float x) const noexcept
{
    const auto s = skew.load (std::memory_order_relaxed);
    if (s != 0.0f)
        x += s * std::cos (x);

    return wrapPhase (x);
}

//==============================================================================
void WaveGenerator::applyPendingRequests() noexcept
{
    // The plain load spares the costlier exchange in the usual case that nothing is pending.
    if (eventsResetPending.load (std::memory_order_acquire) && eventsResetPending.exchange (false, std::memory_order_acq_rel))
        events.clear();

    const auto target = phaseAngleTarget.load (std::memory_order_relaxed);
    if (target != phaseAngle.getTargetValue())
        phaseAngle.setTargetValue (target);
}

void WaveGenerator::advance (int numSamples) noexcept
{
    const auto r = rate.load (std::memory_order_relaxed);
    if (numSamples <= 0 || r == 0.0f)
        return;

    applyPendingRequests();

    const auto start = phase.load (std::memory_order_relaxed);

    // One display value every displayInterval samples of the running count.
    // A full queue means that no display reads it: the values, which it would
    // drop, are not worked out. The smoothed random wave still takes its
    // steps, on which the LFO's own value goes on.
    std::array<float, 64> values;
    int queued = 0;
    // displayCounter is the number of samples until the next display value, so this is the phase
    // at that sample.
    const auto first = (float) displayCounter * r + start;
    const auto displayed = displayFifo.getFreeSpace() > 0;
    int index = displayCounter;

    for (int k = 0; index < numSamples; ++k, index += displayInterval)
    {
        if (! displayed)
        {
            if (getWaveType() == smoothedRandom)
                getWaveValue (0.0f);
            continue;
        }

        values[(size_t) queued++] = getWaveValue (warpPhase (modulo ((float) (k * displayInterval) * r + first, twoPi)));
        if (queued == (int) values.size())
        {
            displayFifo.write (values.data(), queued);
            queued = 0;
        }
    }
    displayFifo.write (values.data(), queued);
    // The overshoot carries over, which keeps the spacing even across calls. If the interval were
    // 32, a counter of 10 and 100 samples would pick 10, 42 and 74, end at 106 and leave 6.
    displayCounter = index - numSamples;

    // Only the ramp's change during these samples joins the phase, which already contains the
    // angle reached before.
    const auto oldAngle = phaseAngle.getCurrentValue();
    phaseAngle.skip (numSamples);
    const auto delta = phaseAngle.getCurrentValue() - oldAngle;

    phase.store (modulo ((float) numSamples * r + start + delta, twoPi), std::memory_order_relaxed);
}

void WaveGenerator::renderBlock (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto inc = increment.load (std::memory_order_relaxed);
    // pi radians per sample is half the sample rate. Written this way round, the test turns away
    // NaN as well as faster increments.
    if (! (inc <= pi) || rate.load (std::memory_order_relaxed) == 0.0f)
        return;

    // The last gains are part of the test so that a block in which the volume drops to 0 is still
    // rendered and fades out.
    if (volume.load (std::memory_order_relaxed) == 0.0f && lastGains[0] == 0.0f && lastGains[1] == 0.0f)
        return;

    numSamples = std::min (numSamples, buffer.getNumSamples());
    if (numSamples <= 0 || buffer.getNumChannels() == 0)
        return;

    applyPendingRequests();

    const auto passLength = (int) block.size();
    for (int offset = 0; offset < numSamples; offset += passLength)
        renderPass (buffer, offset, std::min (passLength, numSamples - offset));
}

void WaveGenerator::renderPass (juce::AudioBuffer<float>& buffer, int offset, int n) noexcept
{
    const auto bandLimiting = renderMode.load (std::memory_order_relaxed) == bandLimited;

    // This must precede renderSamples, because triangle events are divided by the amount when they
    // are made. An increment of 0.0314 with a depth of 64 gives about 0.64.
    if (bandLimiting)
        setBlepAmount (increment.load (std::memory_order_relaxed) / pi * blepOvertoneDepth.load (std::memory_order_relaxed));

    renderSamples (n);

    if (bandLimiting)
    {
        // The events are mixed in before the filter, so the display and both channels get the
        // corrected, filtered wave.
        mixBlepEvents (block.data(), n);
        filterBlock (n);
    }

    feedDisplayFromBlock (n);

    if (buffer.getNumChannels() > 1)
        addToChannel (buffer, 1, offset, n);
    addToChannel (buffer, 0, offset, n);
}

void WaveGenerator::renderSamples (int n) noexcept
{
    const auto r = rate.load (std::memory_order_relaxed);
    if (r == 0.0f || n <= 0)
        return;

    blockSize = n;

    const auto type = waveType.load (std::memory_order_relaxed);
    const auto bandLimiting = renderMode.load (std::memory_order_relaxed) == bandLimited;
    const auto master = masterRate.load (std::memory_order_relaxed);
    const auto syncing = hardSync.load (std::memory_order_relaxed) && master != r;
    auto ph = phase.load (std::memory_order_relaxed);

    increment.store (r, std::memory_order_relaxed);

    for (int i = 0; i < n; ++i)
    {
        const auto oldAngle = phaseAngle.getCurrentValue();
        const auto delta = phaseAngle.getNextValue() - oldAngle;
        bool synced = false;

        if (syncing)
        {
            // The extra turn keeps the sum positive when the angle ramp moves backwards, so the
            // remainder does not come out negative.
            const auto w = modulo (master + masterPhase + delta + twoPi, twoPi);
            masterPhase = w;

            if (master > w)
            {
                // The master wrapped inside this sample: restart the tone there.
                const auto frac = w / master;
                const auto atWrap = modulo (r * (1.0f - frac) + ph, twoPi);

                // An event holds its distance back from sample 0 of the block, here 0.3 minus the
                // sample index, and the jump as old value minus new value.
                if (bandLimiting)
                    addBlepEvent ({ frac - (float) i, 0.0f,
                                    waveValue (type, warpPhase (atWrap)) - waveValue (type, warpPhase (0.0f)), 0.0f });

                // Set back so that the full step added below ends at r * frac: with a tone step of
                // 0.15 and 0.3 of a sample, 2 pi - 0.105 + 0.15 wraps to 0.045.
                ph = twoPi - r * (1.0f - frac);
                synced = true;
            }
        }

        // A falling angle ramp can leave this slightly negative; warpPhase then brings it into one
        // turn.
        ph = modulo (r + ph + delta, twoPi);
        warpedPhase = warpPhase (ph);

        // A synced sample already has its event, and the sine has no jump or corner.
        if (bandLimiting && ! synced && type != sine)
            detectDiscontinuity (type, i, delta);

        const auto v = waveValue (type, warpedPhase);
        block[(size_t) i] = v;
        lastWarpedPhase = warpedPhase;
        lastValue = v;
    }

    phase.store (ph, std::memory_order_relaxed);
}

void WaveGenerator::detectDiscontinuity (int type, int i, float delta) noexcept
{
    const auto w = warpedPhase;
    // The step is measured on the warped phase, so with skew its size differs from the plain rate.
    auto d = w - lastWarpedPhase;
    if (d < 0.0f)
        d += twoPi;

    // The distance past the latest multiple of pi. If it is smaller than the step, the phase
    // crossed that multiple within this sample.
    const auto r = modulo (w, pi);

    switch (type)
    {
        case square:
            // At pi + 0.02 with a step of 0.05 the edge lies 0.4 of a sample back, and the fall
            // from 1 to -1 is written as 2. If the step exceeds the phase itself, the edge crossed
            // was angle 0, where the wave rises: -2.
            if (d > r)
                addBlepEvent ({ r / d - (float) i, 0.0f, d > modulo (w, twoPi) ? -2.0f : 2.0f, 0.0f });
            break;

        case sawDown:
        case sawUp:
            // The saws jump at pi but not at 0, so the first condition leaves out steps that
            // passed the end of the turn.
            if (modulo (w, twoPi) > d && d > r)
                addBlepEvent ({ r / d - (float) i, 0.0f, type == sawDown ? -2.0f : 2.0f, 0.0f });
            break;

        case triangle:
        {
            if (delta != 0.0f)
                break;

            // Distances past the two corners: b is 0 at 3 pi / 2 and c is 0 at pi / 2. A corner
            // was passed when the step is larger than its distance.
            const auto b = modulo (w + halfPi, twoPi);
            const auto c = modulo (w + 3.0f * halfPi, twoPi);

            float corner = 0.0f, passed = 0.0f;
            if (d > c)      { corner = halfPi;        passed = c; }
            else if (d > b) { corner = 3.0f * halfPi; passed = b; }
            else            break;

            // The slope change at the corner itself (the warped phase already
            // passed it), per sample, in residual-table units.
            const auto f = waveValue (type, corner - cornerProbe);
            const auto g = waveValue (type, corner);
            const auto h = waveValue (type, corner + cornerProbe);
            // The triangle climbs and falls by about 0.637 per radian, so its slope changes by
            // about -1.273 at the peak and +1.273 at the trough. Multiplying by the step turns
            // this into a change per sample.
            const auto slopeChange = ((h - g) - (g - f)) / cornerProbe * d;

            addBlepEvent ({ passed / d - (float) i, 0.0f, 0.0f, slopeChange / (events.getAmount() * BlepTables::oversampling) });
            break;
        }

        default:
            break;
    }
}

void WaveGenerator::filterBlock (int n) noexcept
{
    const auto master = masterRate.load (std::memory_order_relaxed);
    const auto f = master / twoPi * sampleRate;
    // At slow master rates the wave passes unfiltered, because a high-pass would wear down its
    // slow movement. The negated test also stops a NaN.
    if (! (f >= outputFilterMinimumHz))
        return;

    // Butterworth high-pass at half the master frequency.
    const auto k = std::tan (juce::MathConstants<double>::pi * ((double) f * 0.5) / (double) sampleRate);
    const auto q = 1.0 / std::sqrt (2.0);
    const auto norm = 1.0 / (1.0 + k / q + k * k);

    // The first three values sum to zero, so a constant offset is removed. The fourth is a0,
    // already 1 because norm has been divided in.
    outputFilter.setCoefficients (juce::IIRCoefficients (norm, -2.0 * norm, norm,
                                                         1.0, 2.0 * (k * k - 1.0) * norm, (1.0 - k / q + k * k) * norm));
    outputFilter.processSamples (block.data(), n);
}

void WaveGenerator::feedDisplayFromBlock (int n) noexcept
{
    std::array<float, 64> values;
    int queued = 0;
    int index = displayCounter;

    // Nothing to pick while the queue is full (no display reads it).
    if (displayFifo.getFreeSpace() == 0)
    {
        // The count runs on without writing, so the spacing is kept when the queue has room again.
        while (index < n)
            index += displayInterval;
        displayCounter = index - n;
        return;
    }

    for (; index < n; index += displayInterval)
    {
        const auto v = block[(size_t) index];
        // Values of 10 or more in size, and NaN, are left out of the display; the audio block
        // keeps them.
        if (std::abs (v) < displayLimit)
            values[(size_t) queued++] = v;

        if (queued == (int) values.size())
        {
            displayFifo.write (values.data(), queued);
            queued = 0;
        }
    }

    displayFifo.write (values.data(), queued);
    displayCounter = index - n;
}

void WaveGenerator::addToChannel (juce::AudioBuffer<float>& buffer, int channel, int offset, int n) noexcept
{
    // The limits keep both divisions below away from zero. The clamped value is also stored back.
    const auto p = std::clamp (pan.load (std::memory_order_relaxed), 0.01f, 0.99f);
    pan.store (p, std::memory_order_relaxed);

    // At the centre both channels get 3 - 6 = -3 dB, a gain of about 0.71. At 0.99 channel 1 is
    // close to 0 dB, while channel 0 falls to about -297 dB and is silenced.
    const auto db = channel == 1 ? 3.0f - 3.0f / p : 3.0f - 3.0f / (1.0f - p);
    const auto gain = db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
    const auto vol = volume.load (std::memory_order_relaxed);
    const auto sign = channel == 1 && stereo.load (std::memory_order_relaxed) ? -1.0f : 1.0f;

    const auto target = sign * gain * vol;
    // The stored gain has no sign, so start and target share the present one: switching stereo
    // inverts channel 1 at once, and the ramp covers changes of gain alone.
    const auto start = sign * lastGains[(size_t) channel];

    if (juce::approximatelyEqual (start, target))
        buffer.addFrom (channel, offset, block.data(), n, start);
    else
        buffer.addFromWithRamp (channel, offset, block.data(), n, start, target);

    lastGains[(size_t) channel] = gain * vol;
}

//==============================================================================
void WaveGenerator::saveState (juce::ValueTree tree) const
{
    tree.setProperty (waveTypeId, getWaveType(), nullptr);
    tree.setProperty (masterPitchOffsetId, (double) masterPitchOffset.load(), nullptr);
    tree.setProperty (volumeId, (double) volume.load(), nullptr);
    tree.setProperty (panId, (double) pan.load(), nullptr);
    tree.setProperty (skewId, (double) skew.load(), nullptr);
    tree.setProperty (blepOvertoneDepthId, (double) blepOvertoneDepth.load(), nullptr);
    tree.setProperty (phaseAngleTargetId, (double) getPhaseAngleTarget(), nullptr);
    tree.setProperty (stereoId, stereo.load(), nullptr);
    tree.setProperty (hardSyncId, hardSync.load(), nullptr);
    // Despite its key this is the interval in semitones, not the ratio; loadState passes it to
    // setToneInterval.
    tree.setProperty (toneOffsetId, (double) getToneInterval(), nullptr);
}

void WaveGenerator::loadState (juce::ValueTree tree)
{
    // Stored values come from files: anything that is not a finite number
    // falls back to the default, and a ratio must stay positive.
    setWaveType ((int) tree.getProperty (waveTypeId, 0));

    const auto ratio = finiteOr (tree.getProperty (masterPitchOffsetId, 1.0), 1.0f);
    // Must be set before setToneInterval below, which builds the tone ratio on it and takes its
    // logarithm.
    masterPitchOffset = ratio > 0.0f ? ratio : 1.0f;

    // Volume, pan, skew and phase angle keep their present values when the tree lacks them, while
    // wave type, pitch, depth, stereo and interval go to fixed defaults.
    volume = finiteOr (tree.getProperty (volumeId, (double) volume.load()), volume.load());
    pan = finiteOr (tree.getProperty (panId, (double) pan.load()), pan.load());
    skew = finiteOr (tree.getProperty (skewId, (double) skew.load()), skew.load());
    blepOvertoneDepth = finiteOr (tree.getProperty (blepOvertoneDepthId, 64.0), 64.0f);
    setPhaseAngleTarget (finiteOr (tree.getProperty (phaseAngleTargetId, (double) getPhaseAngleTarget()), getPhaseAngleTarget()));
    stereo = (bool) tree.getProperty (stereoId, false);
    hardSync = true;
    setToneInterval (finiteOr (tree.getProperty (toneOffsetId, 0.0), 0.0f));
}
