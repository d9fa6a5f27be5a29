/*
 * Each pass makes one 512-sample stereo block, and perSample turns the number of passes into time
 * per sample. Both renderBlock benchmarks share render, which sets up a generator in the given
 * mode, takes the shape from the benchmark's argument and empties the display FIFO after each
 * block. The baseline runs the same sine loop for all six arguments, which gives every shape a row
 * to compare with.
 */
#include "dsp/WaveGenerator.h"

#include <benchmark/benchmark.h>

#include <cmath>

// renderBlock per shape, plain and band-limited, at 440 Hz and 48 kHz in
// blocks of 512 stereo samples, against a plain std::sin oscillator that adds
// the same block into two channels.
namespace
{
    constexpr int blockSize = 512;
    constexpr float sampleRate = 48000.0f;
    constexpr float hz = 440.0f;

    void perSample (benchmark::State& state)
    {
        // The rate is samples per second, and inverting it gives seconds per sample: 1,000,000
        // passes in one second are 512,000,000 samples, about 1.95 ns each. Call this after the
        // loop, when the pass count is complete.
        state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void Baseline_stdSin (benchmark::State& state)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        // 2 * pi * 440 / 48000 is about 0.0576 radians per sample, or about 109 samples per cycle.
        const auto increment = juce::MathConstants<float>::twoPi * hz / sampleRate;
        float phase = 0.0f;

        for (auto _ : state)
        {
            auto* left = buffer.getWritePointer (0);
            auto* right = buffer.getWritePointer (1);
            for (int i = 0; i < blockSize; ++i)
            {
                phase += increment;
                // One subtraction is enough, as the increment is far below a full turn.
                if (phase >= juce::MathConstants<float>::twoPi)
                    phase -= juce::MathConstants<float>::twoPi;
                const auto v = std::sin (phase);
                left[i] += 0.7f * v;
                right[i] += 0.7f * v;
            }
            benchmark::ClobberMemory();
        }
        perSample (state);
    }

    void render (benchmark::State& state, int mode)
    {
        WaveGenerator g;
        g.prepare (sampleRate, blockSize);
        g.renderMode = mode;
        g.setWaveType ((int) state.range (0));
        // The generator takes radians per sample, the same 0.0576 as the baseline's increment.
        g.setFrequency (juce::MathConstants<float>::twoPi * hz / sampleRate);

        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        std::vector<float> drain (WaveGenerator::displayFifoCapacity);

        for (auto _ : state)
        {
            g.renderBlock (buffer, blockSize);
            // The buffer holds the FIFO's whole capacity, so one read can take all that is waiting
            // and nothing piles up over the passes. The read is timed too.
            g.displayFifo.read (drain.data(), (int) drain.size());
            benchmark::ClobberMemory();
        }
        perSample (state);
    }

    void renderBlock_plain (benchmark::State& state)       { render (state, WaveGenerator::plain); }
    void renderBlock_bandLimited (benchmark::State& state) { render (state, WaveGenerator::bandLimited); }
}

// The argument is the wave type: 0 sine, 1 saw down, 2 saw up, 3 triangle, 4 square, 5 smoothed random.
BENCHMARK (Baseline_stdSin)->Name ("WaveGenerator/Baseline_stdSin")->DenseRange (0, 5);
BENCHMARK (renderBlock_plain)->Name ("WaveGenerator/renderBlock_plain")->DenseRange (0, 5);
BENCHMARK (renderBlock_bandLimited)->Name ("WaveGenerator/renderBlock_bandLimited")->DenseRange (0, 5);
