/*
 * Passes float samples from one writing thread to one reading thread without a lock. The index
 * object decides which slots a side may touch, and the storage follows the one or two blocks it
 * hands out. write and read clamp their counts first, so a full or empty queue shortens the
 * transfer and neither side waits.
 */
#include "dsp/AudioFifo.h"

#include <algorithm>

AudioFifo::AudioFifo()
    : buffer (512, 0.0f)
{
}

void AudioFifo::setSize (int capacity)
{
    jassert (capacity > 1);
    capacity = std::max (capacity, 2);

    fifo.setTotalSize (capacity); // also resets both indices
    if ((int) buffer.size() < capacity)
        buffer.resize ((size_t) capacity);

    std::fill_n (buffer.begin(), capacity, 0.0f);
}

void AudioFifo::write (const float* source, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // A second block appears when the free slots wrap past the end of the storage. The write index
    // moves on when scope is destroyed, after both copies, so the reader is not offered slots
    // still being filled.
    const auto scope = fifo.write (std::min (numSamples, fifo.getFreeSpace()));

    if (scope.blockSize1 > 0)
        std::copy_n (source, scope.blockSize1, buffer.data() + scope.startIndex1);
    if (scope.blockSize2 > 0)
        std::copy_n (source + scope.blockSize1, scope.blockSize2, buffer.data() + scope.startIndex2);
}

int AudioFifo::read (float* destination, int numSamples) noexcept
{
    if (numSamples <= 0)
        return 0;

    const auto scope = fifo.read (std::min (numSamples, fifo.getNumReady()));

    if (scope.blockSize1 > 0)
        std::copy_n (buffer.data() + scope.startIndex1, scope.blockSize1, destination);
    if (scope.blockSize2 > 0)
        std::copy_n (buffer.data() + scope.startIndex2, scope.blockSize2, destination + scope.blockSize1);

    return scope.blockSize1 + scope.blockSize2;
}

int AudioFifo::readIntoRing (float* ring, int ringSize, int startIndex) noexcept
{
    if (startIndex < 0 || ringSize <= 0)
        return 0;

    startIndex %= ringSize;

    const auto excess = fifo.getNumReady() - ringSize;
    if (excess > 0)
        fifo.finishedRead (excess);

    const auto ready = fifo.getNumReady();
    // For a ring of 100 entered at 90 with 30 ready, 10 samples go to 90..99 and 20 to 0..19.
    const auto firstPart = std::min (ready, ringSize - startIndex);

    read (ring + startIndex, firstPart);
    read (ring, ready - firstPart);
    return ready;
}

int AudioFifo::readIntoRing (juce::Array<float>& ring, int startIndex) noexcept
{
    return readIntoRing (ring.getRawDataPointer(), ring.size(), startIndex);
}
