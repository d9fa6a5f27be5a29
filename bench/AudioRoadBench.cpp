#include "BenchProduct.h"

#include <benchmark/benchmark.h>

// The base audio road (denormal guard, MIDI hand-off, output guards, dry copy,
// dry/wet stage, channel strip, load measurement) around an empty product
// hook, per block of 512 stereo samples at 48 kHz, against a plain copy of
// the block.
namespace
{
    constexpr int blockSize = 512;

    juce::AudioBuffer<float> noise()
    {
        juce::Random r (1);
        juce::AudioBuffer<float> b (2, blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                b.setSample (c, i, r.nextFloat() - 0.5f);
        return b;
    }

    void Baseline_copyBlock (benchmark::State& state)
    {
        const auto input = noise();
        juce::AudioBuffer<float> out (2, blockSize);
        for (auto _ : state)
        {
            out.makeCopyOf (input, true);
            benchmark::ClobberMemory();
        }
        state.counters["ns_per_stereo_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void InternalPlugin_processBlock (benchmark::State& state)
    {
        BenchProduct p;
        p.prepareToPlay (48000.0, blockSize);
        p.mix.setRealValue ((float) state.range (0));
        const auto input = noise();
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            block.makeCopyOf (input, true);
            p.processBlock (block, midi);
            benchmark::ClobberMemory();
        }
        state.counters["ns_per_stereo_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK (Baseline_copyBlock)->Name ("AudioRoad/Baseline_copyBlock")->Arg (100)->Arg (50);
BENCHMARK (InternalPlugin_processBlock)->Name ("AudioRoad/InternalPlugin_processBlock_mix")->Arg (100)->Arg (50);
