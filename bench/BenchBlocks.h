#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

/** The blocks the audio benchmarks run: 512 stereo samples of noise at 48 kHz. */
namespace BenchBlocks
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;

    inline juce::AudioBuffer<float> noise (int seed = 1)
    {
        juce::Random r (seed);
        juce::AudioBuffer<float> b (2, blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                b.setSample (c, i, r.nextFloat() - 0.5f);
        return b;
    }

    /** Reports the time per stereo sample of the blocks run. */
    inline void reportPerStereoSample (benchmark::State& state)
    {
        state.counters["ns_per_stereo_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}
