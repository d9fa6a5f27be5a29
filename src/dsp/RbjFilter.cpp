/*
 * Computes second-order filter coefficients for nine response types and runs them in place over
 * one or two channels, gliding to new settings other than the sample rate. A setting is written to
 * target; setParam then starts a glide that process carries out chunk by chunk, moving current,
 * redesigning the coefficients and ramping between the old and new sets. Once the glide ends, one
 * fixed set serves the rest of the block. reset and copyParamsFrom skip the glide, and reset also
 * clears the sample history. Nothing here locks, so changes to a filter must not overlap its
 * process call.
 */
#include "dsp/RbjFilter.h"

#include <cmath>
#include <complex>

namespace
{
    // These map a control position from 0 to 1 to the parameter's own units. The power laws give
    // equal ratios for equal travel: octaveControl turns 0.5 into 2^0 = 1 and 0.75 into 2^2 = 4.
    double octaveControl (double c)    { return std::pow (2.0, 8.0 * c - 4.0); }  // Q and bandwidth: 1/16 .. 16
    double gainControl (double c)      { return -24.0 + 48.0 * c; }
    double slopeControl (double c)     { return std::pow (2.0, 4.0 * c - 2.0); }  // 1/4 .. 4
    double frequencyControl (double c) { return 10.0 * std::pow (2204.0, c); }    // 10 .. 22040 Hz
    double rateControl (double c)      { return 8000.0 + c * (192000.0 - 8000.0); }

    // Each range here equals what its control mapping gives at 0 and 1, so a change to one needs
    // the same change to the other.
    const RbjParamInfo sampleRateInfo { RbjParamId::sampleRate, "Fs", "Sample Rate", 8000.0, 192000.0, 44100.0, rateControl };
    const RbjParamInfo frequencyInfo { RbjParamId::frequency, "Fc", "Frequency", 10.0, 22040.0, 2000.0, frequencyControl };
    const RbjParamInfo qInfo { RbjParamId::q, "Q", "Resonance", 1.0 / 16.0, 16.0, 1.0, octaveControl };
    const RbjParamInfo bandwidthInfo { RbjParamId::bandwidth, "BW", "Bandwidth", 1.0 / 16.0, 16.0, 1.0, octaveControl };
    const RbjParamInfo gainInfo { RbjParamId::gain, "Gain", "Gain", -24.0, 24.0, -6.0, gainControl };
    const RbjParamInfo slopeInfo { RbjParamId::slope, "Slope", "Slope", 0.25, 4.0, 1.0, slopeControl };

    // Slot order is relied on elsewhere: slot 0 is the sample rate and slot 1 the frequency in
    // each layout, and design reads its values by position. Slot 2 is Q, bandwidth or gain
    // depending on the type, so the same index can mean another quantity after a type change.
    struct Layout
    {
        int count;
        const RbjParamInfo* params[RbjFilter::maxParams];
    };

    // The tables are built on the first call. The RbjFilter constructor already makes that call,
    // so process and the setters find them ready.
    const Layout& layoutOf (RbjType type) noexcept
    {
        static const Layout withQ { 3, { &sampleRateInfo, &frequencyInfo, &qInfo, nullptr } };
        static const Layout withBandwidth { 3, { &sampleRateInfo, &frequencyInfo, &bandwidthInfo, nullptr } };
        static const Layout shelf { 4, { &sampleRateInfo, &frequencyInfo, &gainInfo, &slopeInfo } };
        static const Layout bandShelf { 4, { &sampleRateInfo, &frequencyInfo, &gainInfo, &bandwidthInfo } };

        switch (type)
        {
            case RbjType::lowPass:
            case RbjType::highPass:
            case RbjType::allPass:   return withQ;
            case RbjType::bandPass1:
            case RbjType::bandPass2:
            case RbjType::bandStop:  return withBandwidth;
            case RbjType::lowShelf:
            case RbjType::highShelf: return shelf;
            case RbjType::bandShelf: return bandShelf;
        }

        return withQ;
    }

    // Dividing through by a0 makes it 1, which is why tick and magnitudeAt have no a0 term.
    BiquadCoefficients normalise (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
    {
        return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
    }
}

//==============================================================================
BiquadCoefficients BiquadCoefficients::design (RbjType type, const double* p) noexcept
{
    const auto fs = juce::jmax (1.0, p[0]);
    // The cutoff stays just below half the sample rate: at 44100 Hz a request for 22040 Hz becomes
    // 21609 Hz. This keeps sinW above zero, which alphaFromBandwidth divides by.
    const auto f0 = juce::jlimit (1.0, 0.49 * fs, p[1]);

    const auto w0 = juce::MathConstants<double>::twoPi * f0 / fs;
    const auto cosW = std::cos (w0);
    const auto sinW = std::sin (w0);

    const auto alphaFromQ = [&] (double q) { return sinW / (2.0 * juce::jmax (1.0e-6, q)); };
    // Bandwidth is in octaves, and w0 / sinW compensates for the frequency warping of the digital
    // design. At a low cutoff that ratio is near 1, so one octave gives sinh (0.3466) = 0.354
    // times sinW, the same as a Q of about 1.41.
    const auto alphaFromBandwidth = [&] (double bw)
    {
        return sinW * std::sinh (std::log (2.0) / 2.0 * bw * w0 / sinW);
    };

    switch (type)
    {
        case RbjType::lowPass:
        {
            const auto a = alphaFromQ (p[2]);
            return normalise ((1.0 - cosW) / 2.0, 1.0 - cosW, (1.0 - cosW) / 2.0, 1.0 + a, -2.0 * cosW, 1.0 - a);
        }

        case RbjType::highPass:
        {
            const auto a = alphaFromQ (p[2]);
            return normalise ((1.0 + cosW) / 2.0, -(1.0 + cosW), (1.0 + cosW) / 2.0, 1.0 + a, -2.0 * cosW, 1.0 - a);
        }

        // The two band passes differ only in level. This one peaks at sinW / (2a), which is the
        // equivalent Q, so a narrower band is louder; bandPass2 peaks at exactly 1.
        case RbjType::bandPass1:
        {
            const auto a = alphaFromBandwidth (p[2]);
            return normalise (sinW / 2.0, 0.0, -sinW / 2.0, 1.0 + a, -2.0 * cosW, 1.0 - a);
        }

        case RbjType::bandPass2:
        {
            const auto a = alphaFromBandwidth (p[2]);
            return normalise (a, 0.0, -a, 1.0 + a, -2.0 * cosW, 1.0 - a);
        }

        case RbjType::bandStop:
        {
            const auto a = alphaFromBandwidth (p[2]);
            return normalise (1.0, -2.0 * cosW, 1.0, 1.0 + a, -2.0 * cosW, 1.0 - a);
        }

        case RbjType::allPass:
        {
            const auto a = alphaFromQ (p[2]);
            // The numerator is the denominator in reverse order, so the magnitude is 1 at every
            // frequency and only the phase changes.
            return normalise (1.0 - a, -2.0 * cosW, 1.0 + a, 1.0 + a, -2.0 * cosW, 1.0 - a);
        }

        case RbjType::lowShelf:
        case RbjType::highShelf:
        {
            // Dividing by 40 rather than 20 makes A the square root of the linear gain, as the
            // shelf reaches A squared. For -24 dB, A is about 0.251 and the plateau about 0.063.
            const auto A = std::pow (10.0, p[2] / 40.0);
            const auto slope = juce::jmax (1.0e-6, p[3]);
            // A slope above 1 can turn the root's argument negative: at -24 dB and slope 4 it is
            // 4.23 * -0.75 + 2 = -1.17. The floor at zero keeps NaN out of the coefficients.
            const auto alpha = sinW / 2.0 * std::sqrt (juce::jmax (0.0, (A + 1.0 / A) * (1.0 / slope - 1.0) + 2.0));
            const auto k = 2.0 * std::sqrt (A) * alpha;

            if (type == RbjType::lowShelf)
                return normalise (A * ((A + 1.0) - (A - 1.0) * cosW + k),
                                  2.0 * A * ((A - 1.0) - (A + 1.0) * cosW),
                                  A * ((A + 1.0) - (A - 1.0) * cosW - k),
                                  (A + 1.0) + (A - 1.0) * cosW + k,
                                  -2.0 * ((A - 1.0) + (A + 1.0) * cosW),
                                  (A + 1.0) + (A - 1.0) * cosW - k);

            return normalise (A * ((A + 1.0) + (A - 1.0) * cosW + k),
                              -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW),
                              A * ((A + 1.0) + (A - 1.0) * cosW - k),
                              (A + 1.0) - (A - 1.0) * cosW + k,
                              2.0 * ((A - 1.0) - (A + 1.0) * cosW),
                              (A + 1.0) - (A - 1.0) * cosW - k);
        }

        case RbjType::bandShelf:
        {
            const auto A = std::pow (10.0, p[2] / 40.0);
            const auto a = alphaFromBandwidth (p[3]);
            // At the centre frequency the gain is (a * A) / (a / A) = A squared, the full dB
            // setting; far from it the gain returns to 1.
            return normalise (1.0 + a * A, -2.0 * cosW, 1.0 - a * A, 1.0 + a / A, -2.0 * cosW, 1.0 - a / A);
        }
    }

    return {};
}

// The frequency is in cycles per sample, so 0.5 is half the sample rate. The transfer function is
// evaluated on the unit circle at that angle.
double BiquadCoefficients::magnitudeAt (double normalisedFrequency) const noexcept
{
    const auto w = juce::MathConstants<double>::twoPi * normalisedFrequency;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    const auto numerator = b0 + b1 * z1 + b2 * z2;
    const auto denominator = 1.0 + a1 * z1 + a2 * z2;
    return std::abs (numerator / denominator);
}

//==============================================================================
RbjFilter::RbjFilter (RbjType t, int smoothing)
    : type (t), smoothingSamples (juce::jmax (1, smoothing))
{
    const auto& layout = layoutOf (type);
    for (int i = 0; i < layout.count; ++i)
        target[(size_t) i] = layout.params[i]->defaultValue;

    reset();
}

int RbjFilter::getNumParams() const noexcept
{
    return layoutOf (type).count;
}

const RbjParamInfo& RbjFilter::getParamInfo (int index) const noexcept
{
    const auto& layout = layoutOf (type);
    // An index outside the layout yields the first or last entry, whereas getParam returns 0 and
    // setParam ignores the call.
    return *layout.params[juce::jlimit (0, layout.count - 1, index)];
}

double RbjFilter::getParam (int index) const noexcept
{
    // This is the value being glided to, not the one process has reached.
    return juce::isPositiveAndBelow (index, getNumParams()) ? target[(size_t) index] : 0.0;
}

void RbjFilter::setParam (int index, double value) noexcept
{
    // Setting an unchanged value must not restart a glide already under way, so callers may repeat
    // a value freely.
    if (! juce::isPositiveAndBelow (index, getNumParams()) || target[(size_t) index] == value)
        return;

    target[(size_t) index] = value;

    if (index == 0)
    {
        // A new sample rate takes effect at once.
        current[0] = value;
        // The other entries of current may be mid-glide, so they keep their positions. process
        // never moves slot 0, which is why it has to be set here.
        coefficients = BiquadCoefficients::design (type, current.data());
    }

    startSmoothing();
}

void RbjFilter::setParams (const Params& values) noexcept
{
    // The values are taken by slot, so they must come from a filter of the same type;
    // copyParamsFrom is the one that converts between types.
    for (int i = 0; i < getNumParams(); ++i)
        setParam (i, values[(size_t) i]);
}

int RbjFilter::findParam (RbjParamId id) const noexcept
{
    const auto& layout = layoutOf (type);
    for (int i = 0; i < layout.count; ++i)
        if (layout.params[i]->id == id)
            return i;
    return -1;
}

double RbjFilter::getParamById (RbjParamId id, double fallback) const noexcept
{
    const auto i = findParam (id);
    return i >= 0 ? target[(size_t) i] : fallback;
}

void RbjFilter::setParamById (RbjParamId id, double value) noexcept
{
    const auto i = findParam (id);
    if (i >= 0)
        setParam (i, value);
}

// Parameters are matched by id because slots differ between types. Going from a low pass to a low
// shelf carries over the rate and frequency, while gain and slope take their defaults of -6 dB and
// 1. The sample history is left alone, so a caller that wants silence behind the new design calls
// reset as well.
void RbjFilter::copyParamsFrom (const RbjFilter& other) noexcept
{
    const auto& layout = layoutOf (type);
    for (int i = 0; i < layout.count; ++i)
    {
        const auto& info = *layout.params[i];
        const auto j = other.findParam (info.id);
        target[(size_t) i] = j >= 0 ? info.clamp (other.target[(size_t) j]) : info.defaultValue;
    }

    current = target;
    remaining = 0;
    coefficients = BiquadCoefficients::design (type, current.data());
}

void RbjFilter::reset() noexcept
{
    state = {};
    current = target;
    remaining = 0;
    coefficients = BiquadCoefficients::design (type, current.data());
}

// Every change restarts the full glide for all parameters from where they are now. With 1024
// samples, a move from 1000 to 2000 Hz steps by about 0.98 Hz per sample.
void RbjFilter::startSmoothing() noexcept
{
    remaining = smoothingSamples;
    for (size_t i = 0; i < (size_t) maxParams; ++i)
        step[i] = (target[i] - current[i]) / (double) smoothingSamples;
}

double RbjFilter::response (double normalisedFrequency) const noexcept
{
    // This describes the settings the filter is heading for, so a glide in progress does not show
    // in the result.
    return getTargetCoefficients().magnitudeAt (normalisedFrequency);
}

void RbjFilter::process (int numSamples, float* const* channels, int channelCount) noexcept
{
    channelCount = juce::jmin (channelCount, numChannels);

    int done = 0;
    while (done < numSamples)
    {
        if (remaining <= 0)
        {
            float* offset[numChannels] {};
            for (int c = 0; c < channelCount; ++c)
                offset[c] = channels[c] + done;
            processFixed (numSamples - done, offset, channelCount);
            return;
        }

        // A chunk never runs past the block or the glide. remaining carries over between calls, so
        // a glide can span several blocks.
        const auto chunk = juce::jmin (updateInterval, numSamples - done, remaining);
        const auto from = coefficients;

        remaining -= chunk;
        for (size_t i = 1; i < (size_t) maxParams; ++i)
            current[i] = remaining > 0 ? current[i] + step[i] * chunk : target[i];

        coefficients = BiquadCoefficients::design (type, current.data());

        float* offset[numChannels] {};
        for (int c = 0; c < channelCount; ++c)
            offset[c] = channels[c] + done;
        processRamp (chunk, offset, channelCount, from, coefficients);
        done += chunk;
    }
}

float RbjFilter::tick (ChannelState& s, const BiquadCoefficients& k, float input) noexcept
{
    const auto x = (double) input;
    // The history holds plain inputs and outputs, independent of the coefficients, so these can
    // change between any two samples. Feedback uses the double value; only the returned sample is
    // rounded to float.
    const auto y = k.b0 * x + k.b1 * s.x1 + k.b2 * s.x2 - k.a1 * s.y1 - k.a2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return (float) y;
}

void RbjFilter::processFixed (int numSamples, float* const* channels, int channelCount) noexcept
{
    if (channelCount == 2 && channels[0] != channels[1])
    {
        // Both channels in one loop: their recursions are independent, so
        // the processor overlaps them. Each channel's arithmetic is unchanged.
        auto left = state[0], right = state[1];
        auto* l = channels[0];
        auto* r = channels[1];

        for (int i = 0; i < numSamples; ++i)
        {
            l[i] = tick (left, coefficients, l[i]);
            r[i] = tick (right, coefficients, r[i]);
        }

        // Storing the history lets the next chunk or block continue without a break.
        state[0] = left;
        state[1] = right;
        return;
    }

    for (int c = 0; c < channelCount; ++c)
    {
        auto s = state[(size_t) c];
        auto* data = channels[c];

        for (int i = 0; i < numSamples; ++i)
        {
            data[i] = tick (s, coefficients, data[i]);
        }

        state[(size_t) c] = s;
    }
}

void RbjFilter::processRamp (int numSamples, float* const* channels, int channelCount,
                             const BiquadCoefficients& from, const BiquadCoefficients& to) noexcept
{
    // The ramp adds delta before each sample, so the first is already one step along and the last
    // is at the new set. Coefficients between two stable sets are stable too, because the stable
    // region for a1 and a2 is convex.
    const auto n = (double) numSamples;
    const BiquadCoefficients delta { (to.b0 - from.b0) / n, (to.b1 - from.b1) / n, (to.b2 - from.b2) / n,
                                     (to.a1 - from.a1) / n, (to.a2 - from.a2) / n };

    if (channelCount == 2 && channels[0] != channels[1])
    {
        auto left = state[0], right = state[1];
        auto k = from;
        auto* l = channels[0];
        auto* r = channels[1];

        for (int i = 0; i < numSamples; ++i)
        {
            k.b0 += delta.b0; k.b1 += delta.b1; k.b2 += delta.b2; k.a1 += delta.a1; k.a2 += delta.a2;

            l[i] = tick (left, k, l[i]);
            r[i] = tick (right, k, r[i]);
        }

        state[0] = left;
        state[1] = right;
        return;
    }

    for (int c = 0; c < channelCount; ++c)
    {
        auto s = state[(size_t) c];
        // Each channel restarts the ramp from the same set, so both hear the same sweep.
        auto k = from;
        auto* data = channels[c];

        for (int i = 0; i < numSamples; ++i)
        {
            k.b0 += delta.b0; k.b1 += delta.b1; k.b2 += delta.b2; k.a1 += delta.a1; k.a2 += delta.a2;

            data[i] = tick (s, k, data[i]);
        }

        state[(size_t) c] = s;
    }
}
