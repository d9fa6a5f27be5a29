#include "dsp/RbjFilter.h"

#include <juce_dsp/juce_dsp.h>

#include "BenchBlocks.h"
#include "BenchMessages.h"

#include <benchmark/benchmark.h>

// The filter kit against a bare stereo juce::dsp::IIR::Filter with fixed
// coefficients on the same 512-sample blocks at 48 kHz: the kit static, and
// the kit with its cutoff moved every block (as the LFO does).
namespace
{
    using namespace BenchBlocks;



    void Baseline_juceIir (benchmark::State& state)
    {
        juce::dsp::IIR::Filter<float> left, right;
        const auto coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, 2000.0f, 1.0f);
        left.coefficients = coefficients;
        right.coefficients = coefficients;
        auto block = noise();

        for (auto _ : state)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                block.getWritePointer (0)[i] = left.processSample (block.getReadPointer (0)[i]);
                block.getWritePointer (1)[i] = right.processSample (block.getReadPointer (1)[i]);
            }
            benchmark::ClobberMemory();
        }
        reportPerStereoSample (state);
    }

    template <bool sweeping>
    void Kit (benchmark::State& state)
    {
        RbjFilter filter (RbjType::lowPass, 1024);
        filter.setParam (0, sampleRate);
        filter.setParam (1, 2000.0);
        filter.reset();
        auto block = noise();
        int n = 0;

        for (auto _ : state)
        {
            if constexpr (sweeping)
                filter.setParam (1, 2000.0 + 1500.0 * std::sin (0.05 * ++n));
            filter.process (blockSize, block.getArrayOfWritePointers(), 2);
            benchmark::ClobberMemory();
        }
        reportPerStereoSample (state);
    }
}

BENCHMARK (Baseline_juceIir)->Name ("Filter/Baseline_juceIirStereo");
BENCHMARK (Kit<false>)->Name ("Filter/Kit_static");
BENCHMARK (Kit<true>)->Name ("Filter/Kit_sweeping");

#include "dsp/FendrilProcessor.h"

// The whole plug-in's block (the base road, the LFO sweeping at full amount,
// the filter and the analyser feed) against a bare juce::dsp::IIR::Filter
// low pass per channel, for arguments (block length, channels): 512-sample
// stereo blocks, the 64-sample blocks of hosts at low latency, and mono; and
// the same block with no view showing the analyser (which then is not fed).
namespace
{
    void Baseline_juceIirBlocks (benchmark::State& state)
    {
        const auto samples = (int) state.range (0), channels = (int) state.range (1);
        const auto coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, 2000.0f, 1.0f);
        juce::dsp::IIR::Filter<float> filters[2];
        for (auto& f : filters)
            f.coefficients = coefficients;
        auto block = noise (1, channels, samples);

        // The same per-sample loop as the stereo baseline above.
        for (auto _ : state)
        {
            for (int i = 0; i < samples; ++i)
            {
                block.getWritePointer (0)[i] = filters[0].processSample (block.getReadPointer (0)[i]);
                if (channels > 1)
                    block.getWritePointer (1)[i] = filters[1].processSample (block.getReadPointer (1)[i]);
            }
            benchmark::ClobberMemory();
        }
        reportPerStereoSample (state, samples);
    }

    template <bool viewShown>
    void Plugin_processBlock (benchmark::State& state)
    {
        const auto samples = (int) state.range (0), channels = (int) state.range (1);
        FendrilProcessor p;
        struct Head : juce::AudioPlayHead
        {
            juce::Optional<PositionInfo> getPosition() const override { PositionInfo i; i.setBpm (120.0); return i; }
        } head;

        p.setPlayHead (&head);
        p.prepareToPlay (sampleRate, samples);
        if (! BenchMessages::runWhile ([&p] { return p.isBusy(); }))
            return state.SkipWithError ("the processor stayed busy");
        p.getParam (4)->setRealValue (8.0f); // a fast LFO, full amount
        if (viewShown)
            p.getAnalyser().addReader();     // fed, as while the panel shows it

        runBlocks (state, p, channels, samples);
        reportPerStereoSample (state, samples);
        if (viewShown)
            p.getAnalyser().removeReader();
    }
}

BENCHMARK (Baseline_juceIirBlocks)->Name ("Product/Baseline_juceIir")->Args ({ 512, 2 })->Args ({ 64, 2 })->Args ({ 512, 1 });
BENCHMARK (Plugin_processBlock<true>)->Name ("Product/Plugin_processBlock_lfoSweeping")->Args ({ 512, 2 })->Args ({ 64, 2 })->Args ({ 512, 1 });
BENCHMARK (Plugin_processBlock<false>)->Name ("Product/Plugin_processBlock_lfoSweeping_noView")->Args ({ 512, 2 })->Args ({ 64, 2 });
