/*
 * Both benchmarks work on the same 8192-sample sum of two sines. The baseline copies it into a
 * work buffer and transforms it there. The other passes samples through processBlock while the
 * timer is paused, then times getMelSpectrum alone, so each timed call follows newly fed samples.
 */
#include "dsp/FFTProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

// One analyser frame (window, transform, magnitudes, 256 mel bands) at 48 kHz
// (8192 points) against a bare juce::dsp::FFT real-only transform of the same
// size. Feeding the frame's samples through the audio road is not timed.
namespace
{
    constexpr int fftSize = 8192;
    constexpr int bands = 256;

    struct Head : juce::AudioPlayHead
    {
        // A position is present but has no fields set, so the transport reads as stopped.
        juce::Optional<PositionInfo> getPosition() const override { return PositionInfo(); }
    };

    juce::AudioBuffer<float> tone()
    {
        juce::AudioBuffer<float> b (2, fftSize);
        for (int i = 0; i < fftSize; ++i)
        {
            const auto v = 0.5f * std::sin ((float) i * 0.13f) + 0.1f * std::sin ((float) i * 1.7f);
            b.setSample (0, i, v);
            b.setSample (1, i, v);
        }
        return b;
    }

    void Baseline_juceFft (benchmark::State& state)
    {
        // The order is a power of two: 2^13 = 8192 = fftSize.
        juce::dsp::FFT fft (13);
        const auto input = tone();
        // The transform works in place and needs room for twice its size in floats.
        std::vector<float> work (2 * fftSize);

        for (auto _ : state)
        {
            // The transform overwrites its input, so the samples are copied in again, within the
            // timed part.
            std::copy_n (input.getReadPointer (0), fftSize, work.begin());
            fft.performRealOnlyForwardTransform (work.data(), true);
            benchmark::ClobberMemory();
        }
    }

    void FFTProcessor_getMelSpectrum (benchmark::State& state)
    {
        Head head;
        FFTProcessor p;
        p.setPlayHead (&head);
        p.prepareToPlay (48000.0, fftSize);

        auto input = tone();
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            state.PauseTiming();
            // Refers to the first 4096 samples of input without copying them; passing it twice
            // feeds 2 * 4096 = 8192 samples, one whole frame.
            juce::AudioBuffer<float> block (input.getArrayOfWritePointers(), 2, 0, 4096);
            p.processBlock (block, midi);
            p.processBlock (block, midi);
            state.ResumeTiming();

            benchmark::DoNotOptimize (p.getMelSpectrum (bands));
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK (Baseline_juceFft)->Name ("Spectrum/Baseline_juceFft")->Arg (fftSize);
BENCHMARK (FFTProcessor_getMelSpectrum)->Name ("Spectrum/FFTProcessor_getMelSpectrum")->Arg (fftSize);
