#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Lock-free single-producer, single-consumer queue of float samples.

    The audio thread writes, a display on the message thread reads. One slot of
    the ring always stays empty, so a capacity of n holds at most n - 1 samples.
    setSize() is not safe while either side runs: call it before publishing. */
class AudioFifo
{
public:
    AudioFifo();

    /** Empties the queue and sets the ring capacity; the storage only grows. */
    void setSize (int capacity);

    int getCapacity() const noexcept { return fifo.getTotalSize(); }
    int getNumReady() const noexcept { return fifo.getNumReady(); }
    int getFreeSpace() const noexcept { return fifo.getFreeSpace(); }

    /** Producer side: queues as many of the samples as fit; the rest are dropped. */
    void write (const float* source, int numSamples) noexcept;

    /** Consumer side: takes up to numSamples of the oldest samples. */
    int read (float* destination, int numSamples) noexcept;

    /** Consumer side for displays with their own ring of ringSize values:
        drops the oldest samples beyond ringSize, copies the rest into the ring
        from startIndex, wrapping, and returns how many were taken. */
    int readIntoRing (float* ring, int ringSize, int startIndex) noexcept;

    /** The same for a growable array used as the ring. */
    int readIntoRing (juce::Array<float>& ring, int startIndex) noexcept;

private:
    juce::AbstractFifo fifo { 512 };
    std::vector<float> buffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioFifo)
};
