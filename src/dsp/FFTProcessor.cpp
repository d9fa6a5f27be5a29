#include "dsp/FFTProcessor.h"

#include "core/Shared.h"
#include "editor/FFTGraphView.h"
#include "platform/VectorClones.h"

#include <cmath>
#include <cstring>

namespace
{
    // The analysed range, 20 Hz .. 20 kHz, on the mel scale.
    constexpr float lowestMel = 31.748415f;
    constexpr float highestMel = 3816.9136f;

    /** On the bits, as magnitudes above infinity's: no compiler setting folds
        the test away, and it vectorises. */
    FENDRIL_VECTOR_CLONES
    bool holdsNaN (const float* data, int n) noexcept
    {
        constexpr juce::int32 infinityBits = 0x7f800000;
        juce::int32 found = 0;
       #pragma GCC unroll 4
        for (int i = 0; i < n; ++i)
        {
            juce::int32 bits;
            std::memcpy (&bits, data + i, sizeof (bits));
            found |= -(juce::int32) ((bits & 0x7fffffff) > infinityBits);
        }
        return found != 0;
    }

    /** Whether the block's level reaches threshold: |RMS| of the left channel,
        or with a right channel the mean of both channels' |RMS|, with the
        squares summed in double in sample order.

        The sums stop as soon as the answer is certain. The partial sums of
        squares never fall as samples are added, and the level never falls as
        the sums grow, so once the level of the partial sums reaches the
        threshold, the whole block's does too, unless a sample still to come
        is a NaN, which makes the whole level a NaN. */
    bool levelReaches (const float* left, const float* right, int n, double threshold) noexcept
    {
        const auto levelOf = [n, right] (double leftSum, double rightSum)
        {
            auto level = std::abs (std::sqrt (leftSum / n));
            if (right != nullptr)
                level = std::abs (std::sqrt (rightSum / n)) * 0.5 + level * 0.5;
            return level;
        };

        constexpr int checkInterval = 32;
        double sums[2] {};
        const float* channels[2] { left, right };

        for (int c = 0; c < (right != nullptr ? 2 : 1); ++c)
        {
            const auto* data = channels[c];
            for (int start = 0; start < n; start += checkInterval)
            {
                const auto end = std::min (n, start + checkInterval);
                for (int i = start; i < end; ++i)
                    sums[c] += (double) data[i] * (double) data[i];

                if (levelOf (sums[0], sums[1]) >= threshold)
                    return ! holdsNaN (data + end, n - end) && (c == 1 || right == nullptr || ! holdsNaN (right, n));
            }
        }

        return levelOf (sums[0], sums[1]) >= threshold;
    }
}

FFTProcessor::FFTProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    uniqueId = 12;
    intPlugEnabled.setRealValue (1.0f);
    loadsDefaultPreset = false;
    registerParameters();

    // Sized once for the largest transform: the audio thread never sees a resize.
    sampleFifo.setSize (2 * maximumFftSize);
    setFftSize (defaultFftSize);
}

FFTProcessor::~FFTProcessor()
{
    closeWindows();
    stopLoadSaveThread();
}

void FFTProcessor::prepareAudio (double sampleRate, int samplesPerBlock)
{
    setPlayConfigDetails (2, 2, sampleRate, samplesPerBlock);
    if (sampleRate > 0.0)
        setFftSize ((int) (sampleRate / 10.0));
}

juce::Component* FFTProcessor::createUIComponent()
{
    return new FFTGraphView (*this);
}

//==============================================================================
void FFTProcessor::processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (intPlugEnabled.getRealValue() == 0.0f)
        return;

    const auto n = buffer.getNumSamples();
    if (n <= 0 || buffer.getNumChannels() == 0)
        return;

    const auto* right = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : nullptr;
    signalPresent.store (levelReaches (buffer.getReadPointer (0), right, n, (double) silenceLevel), std::memory_order_relaxed);
    lastBlockTime.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);

    // The queue behaves as one of 2N slots: once 2N - 1 samples wait, new
    // ones are dropped. The ready count seen here can only be too high, so
    // the limit always holds.
    const auto size = fftSize.load (std::memory_order_relaxed);
    const auto* source = buffer.getReadPointer (0);
    const auto count = n < size ? n : size - 1;
    const auto room = 2 * size - 1 - sampleFifo.getNumReady();

    sampleFifo.write (source + (n - count), std::min (count, room));
}

//==============================================================================
void FFTProcessor::setFftSize (int requestedSize)
{
    const auto size = juce::jlimit (minimumFftSize, maximumFftSize, juce::nextPowerOfTwo (std::max (requestedSize, 1)));

    const juce::ScopedLock sl (analysisLock);

    if (size == fftSize.load())
        return;

    transform = std::make_unique<juce::dsp::FFT> (juce::roundToInt (std::log2 (size)));
    workBuffer.assign ((size_t) (2 * size), 0.0f);
    scratch.assign ((size_t) size, 0.0f);
    magnitudes.assign ((size_t) (size / 2 + 1), 0.0f);
    output.assign ((size_t) std::max (size, (int) output.size()), 0.0f);

    window.resize ((size_t) size);
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) size));

    fftSize.store (size);

    // This thread holds the reading side: samples queued for the old size go.
    while (sampleFifo.read (scratch.data(), size) > 0) {}
    std::fill (scratch.begin(), scratch.end(), 0.0f);
    analysed = {};
}

const float* FFTProcessor::getMelSpectrum (int bandCount)
{
    const juce::ScopedLock sl (analysisLock);

    const auto size = fftSize.load();
    bandCount = std::max (bandCount, 0);
    if ((int) output.size() < bandCount)
        output.resize ((size_t) bandCount, 0.0f);

    const auto ready = sampleFifo.getNumReady();
    const auto sampleRate = getSampleRate();
    if (ready == 0 || sampleRate <= 0.0)
        return output.data();

    // Between two blocks of new samples the scratch holds what it held:
    // the same bands come out of it, and the transform need not run again.
    const Analysis now { bandCount, sampleRate };
    if (ready >= size)
        sampleFifo.read (scratch.data(), size);
    else if (now == analysed)
        return output.data();
    analysed = now;
    ++transforms;

    std::copy (scratch.begin(), scratch.end(), workBuffer.begin());
    std::fill (workBuffer.begin() + size, workBuffer.end(), 0.0f);
    juce::FloatVectorOperations::multiply (workBuffer.data(), window.data(), size);

    transform->performRealOnlyForwardTransform (workBuffer.data(), true);

    for (size_t j = 0; j < magnitudes.size(); ++j)
        magnitudes[j] = std::hypot (workBuffer[2 * j], workBuffer[2 * j + 1]);

    melBands (output.data(), bandCount, sampleRate, lowestMel, highestMel);
    return output.data();
}

void FFTProcessor::melBands (float* out, int bandCount, double sampleRate, float lowMel, float highMel) const
{
    const auto half = (int) magnitudes.size() - 1; // N / 2
    const auto g = (float) half;
    const auto nyquist = (float) sampleRate * 0.5f;
    if (bandCount <= 0 || half <= 0 || ! (nyquist > 0.0f))
        return;

    const auto span = highMel - lowMel;

    for (int i = 0; i < bandCount; ++i)
    {
        const auto centre = melToHz (lowMel + span * (float) i / (float) bandCount);
        const auto width = melToHz (lowMel + span * (float) (i + 1) / (float) bandCount) - centre;

        const auto first = std::max (0, (int) std::ceil ((centre - width) / nyquist * g));
        const auto last = std::min (half, (int) std::floor ((centre + width) / nyquist * g));
        if (first > last)
            continue; // an empty band keeps its previous value

        float sum = 0.0f;
        for (int j = first; j <= last; ++j)
        {
            const auto distance = std::abs (centre - (float) j / g * nyquist);
            if (distance < width)
                sum += magnitudes[(size_t) j] * (1.0f - distance / width);
        }

        out[i] = std::log10 (1.0f + sum);
    }
}
