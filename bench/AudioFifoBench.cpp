/*
 * Times a round trip through AudioFifo and one through a plain array at equal block sizes, so
 * their gap is the cost of the queue's own bookkeeping.
 */
#include "dsp/AudioFifo.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

// Push and pop one block through the queue, against copying the same block
// twice with memcpy (what the queue does at best).
namespace
{
    void AudioFifo_PushPop (benchmark::State& state)
    {
        const auto block = (int) state.range (0);
        AudioFifo fifo;
        // Twice the largest block registered below, 2048.
        fifo.setSize (4096);
        std::vector<float> in ((size_t) block, 0.5f), out ((size_t) block);

        for (auto _ : state)
        {
            fifo.write (in.data(), block);
            benchmark::DoNotOptimize (fifo.read (out.data(), block));
            benchmark::ClobberMemory();
        }

        state.SetItemsProcessed (state.iterations() * block);
    }

    void Memcpy_Baseline (benchmark::State& state)
    {
        const auto block = (size_t) state.range (0);
        std::vector<float> in (block, 0.5f), ring (4096), out (block);

        for (auto _ : state)
        {
            std::memcpy (ring.data(), in.data(), block * sizeof (float));
            // Makes the first copy count as observed, so the compiler cannot merge both into one
            // from in to out.
            benchmark::ClobberMemory();
            std::memcpy (out.data(), ring.data(), block * sizeof (float));
            benchmark::ClobberMemory();
        }

        state.SetItemsProcessed (state.iterations() * (juce::int64) block);
    }
}

// BenchMain's reporter divides Fifo/AudioFifo_pushPop/512 by Fifo/Baseline_memcpy/512, so a size
// missing here gets no ratio.
BENCHMARK (Memcpy_Baseline)->Name ("Fifo/Baseline_memcpy")->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK (AudioFifo_PushPop)->Name ("Fifo/AudioFifo_pushPop")->Arg (64)->Arg (512)->Arg (2048);
