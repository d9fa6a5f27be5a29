#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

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

    /** Runs a copy of the noise block through the processor per iteration. */
    inline void runBlocks (benchmark::State& state, juce::AudioProcessor& processor)
    {
        const auto input = noise();
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            block.makeCopyOf (input, true);
            processor.processBlock (block, midi);
            benchmark::ClobberMemory();
        }
    }

    /** Reports the time per stereo sample of the blocks run. */
    inline void reportPerStereoSample (benchmark::State& state)
    {
        state.counters["ns_per_stereo_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}
