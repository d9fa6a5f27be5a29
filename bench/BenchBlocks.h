#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

/** The blocks the audio benchmarks run: 512 stereo samples of noise at 48 kHz. */
namespace BenchBlocks
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;

    inline juce::AudioBuffer<float> noise (int seed = 1, int channels = 2, int samples = blockSize)
    {
        juce::Random r (seed);
        juce::AudioBuffer<float> b (channels, samples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                b.setSample (c, i, r.nextFloat() - 0.5f);
        return b;
    }

    /** Runs a copy of the noise block through the processor per iteration. */
    inline void runBlocks (benchmark::State& state, juce::AudioProcessor& processor,
                           int channels = 2, int samples = blockSize)
    {
        const auto input = noise (1, channels, samples);
        juce::AudioBuffer<float> block (channels, samples);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            block.makeCopyOf (input, true);
            processor.processBlock (block, midi);
            benchmark::ClobberMemory();
        }
    }

    /** Reports the time per stereo sample of the blocks run. */
    inline void reportPerStereoSample (benchmark::State& state, int samples = blockSize)
    {
        state.counters["ns_per_stereo_sample"] = benchmark::Counter ((double) state.iterations() * samples,
                                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}
