#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The biquad designs of the RBJ Audio EQ Cookbook, run in direct form I on
    two channels, with parameter changes smoothed over a set number of samples.

    Parameters are addressed by index (their order depends on the design) or
    by id. Index 0 is always the sample rate and index 1 the cutoff or centre
    frequency in Hz. Everything here is real-time safe: no allocation, no
    locks, plain arithmetic. */
enum class RbjType
{
    lowPass = 1,
    highPass,
    bandPass1,   // constant skirt gain
    bandPass2,   // constant 0 dB peak gain
    bandStop,
    lowShelf,
    highShelf,
    bandShelf,
    allPass
};

enum class RbjParamId { sampleRate, frequency, q, bandwidth, gain, slope };

struct RbjParamInfo
{
    RbjParamId id;
    const char* shortName;
    const char* label;
    double minValue, maxValue, defaultValue;

    /** Maps a control value 0..1 to the parameter's native value. */
    double (*controlToNative) (double control);

    double clamp (double v) const noexcept { return juce::jlimit (minValue, maxValue, v); }
};

/** Normalised biquad coefficients (a0 = 1). */
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    /** The cookbook design for the given parameter values (in the design's index order). */
    static BiquadCoefficients design (RbjType type, const double* params) noexcept;

    /** |H| at a frequency given as a fraction of the sample rate (0..0.5). */
    double magnitudeAt (double normalisedFrequency) const noexcept;
};

class RbjFilter
{
public:
    static constexpr int maxParams = 4;
    static constexpr int numChannels = 2;
    using Params = std::array<double, maxParams>;

    RbjFilter (RbjType type, int smoothingSamples);

    RbjType getType() const noexcept { return type; }
    int getNumParams() const noexcept;
    const RbjParamInfo& getParamInfo (int index) const noexcept;

    /** The target value of a parameter (smoothing moves toward it). */
    double getParam (int index) const noexcept;
    void setParam (int index, double value) noexcept;

    Params getParams() const noexcept { return target; }
    void setParams (const Params& values) noexcept;

    /** The index of the parameter with this id, or -1. */
    int findParam (RbjParamId id) const noexcept;
    double getParamById (RbjParamId id, double fallback) const noexcept;
    void setParamById (RbjParamId id, double value) noexcept;

    /** Takes over the other filter's parameters by id, clamped to this
        design's ranges; parameters the other lacks get this design's defaults.
        The smoothing starts over from the new values. */
    void copyParamsFrom (const RbjFilter& other) noexcept;

    /** Clears the filter memory and ends any smoothing at the targets. */
    void reset() noexcept;

    /** Filters up to two channels in place. */
    void process (int numSamples, float* const* channels, int channelCount) noexcept;

    /** Magnitude response at the target parameters, at a frequency given as a
        fraction of the sample rate. */
    double response (double normalisedFrequency) const noexcept;

    BiquadCoefficients getTargetCoefficients() const noexcept { return BiquadCoefficients::design (type, target.data()); }

    int getSmoothingSamples() const noexcept { return smoothingSamples; }
    bool isSmoothing() const noexcept { return remaining > 0; }

private:
    // Coefficients are recomputed this often while smoothing, and
    // interpolated linearly between recomputations.
    static constexpr int updateInterval = 16;

    struct ChannelState
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };

    RbjType type;
    int smoothingSamples;
    Params target {}, current {}, step {};
    int remaining = 0;
    BiquadCoefficients coefficients;
    std::array<ChannelState, numChannels> state {};

    void startSmoothing() noexcept;

    /** One direct-form-I step of a channel. */
    static float tick (ChannelState& s, const BiquadCoefficients& k, float input) noexcept;
    void processFixed (int numSamples, float* const* channels, int channelCount) noexcept;
    void processRamp (int numSamples, float* const* channels, int channelCount,
                      const BiquadCoefficients& from, const BiquadCoefficients& to) noexcept;
};
