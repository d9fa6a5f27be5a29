#include "BenchProduct.h"

#include "BenchBlocks.h"

#include <benchmark/benchmark.h>

// The base audio road (denormal guard, MIDI hand-off, output guards, dry copy,
// dry/wet stage, channel strip, load measurement) around an empty product
// hook, per block of 512 stereo samples at 48 kHz, against a plain copy of
// the block.
namespace
{
    using namespace BenchBlocks;


    void Baseline_copyBlock (benchmark::State& state)
    {
        const auto input = noise();
        juce::AudioBuffer<float> out (2, blockSize);
        for (auto _ : state)
        {
            out.makeCopyOf (input, true);
            benchmark::ClobberMemory();
        }
        reportPerStereoSample (state);
    }

    void InternalPlugin_processBlock (benchmark::State& state)
    {
        BenchProduct p;
        p.prepareToPlay (48000.0, blockSize);
        p.mix.setRealValue ((float) state.range (0));
        runBlocks (state, p);
        reportPerStereoSample (state);
    }
}

BENCHMARK (Baseline_copyBlock)->Name ("AudioRoad/Baseline_copyBlock")->Arg (100)->Arg (50);
BENCHMARK (InternalPlugin_processBlock)->Name ("AudioRoad/InternalPlugin_processBlock_mix")->Arg (100)->Arg (50);
