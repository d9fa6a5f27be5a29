/*
 * Fills both channels from a running sample counter and passes them on in blocks; the counter
 * lasts between calls, so a later call at the same frequency and rate continues the wave without a
 * jump.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

/** Plays a continuous stereo sine (amplitude 0.5) through a processor's
    processBlock, block by block. */
struct SineFeeder
{
    void feed (juce::AudioProcessor& processor, double hz, int numSamples, int blockSize = 512)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (int done = 0; done < numSamples; done += blockSize)
        {
            /* 1000 samples in blocks of 512 give 512, then 488. */
            const auto length = std::min (blockSize, numSamples - done);
            for (int i = 0; i < length; ++i, ++sampleIndex)
            {
                const auto v = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * hz * (double) sampleIndex
                                                         / processor.getSampleRate()));
                block.setSample (0, i, v);
                block.setSample (1, i, v);
            }

            /* Refers to block's samples without copying and hides the unfilled rest of a short
               last block. */
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, 0, length);
            processor.processBlock (view, midi);
        }
    }

    juce::int64 sampleIndex = 0;
};
