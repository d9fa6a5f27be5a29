#include "params/MidiParam.h"

#include <benchmark/benchmark.h>

#include <atomic>

// setValueNormalised from the audio thread with host notification pending:
// the full value path (ranges, quantisers, value object, listeners, host flag)
// against a plain atomic store of the same value.
namespace
{
    void Baseline_atomicStore (benchmark::State& state)
    {
        std::atomic<float> value { 0.0f };
        float x = 0.0f;
        for (auto _ : state)
        {
            x = x > 0.99f ? 0.0f : x + 0.001f;
            value.store (x, std::memory_order_relaxed);
            benchmark::ClobberMemory();
        }
    }

    void MidiParam_setValueNormalised (benchmark::State& state)
    {
        MidiParam param ("Freq", juce::NormalisableRange<float> (20.0f, 20000.0f));
        param.setSkewForMidpoint (6000.0f);
        MidiParam sharing ("FreqCopy", &param); // a second listener, as a shared parameter has
        float x = 0.0f;

        for (auto _ : state)
        {
            x = x > 0.99f ? 0.0f : x + 0.001f;
            param.setValueNormalised (x, true, 0.0);
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK (Baseline_atomicStore)->Name ("ParamWrite/Baseline_atomicStore");
BENCHMARK (MidiParam_setValueNormalised)->Name ("ParamWrite/MidiParam_setValueNormalised");
