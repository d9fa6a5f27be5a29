/*
 * Exercises a queue of float samples between one writer and one reader. Most tests write a rising
 * ramp, so each sample's value gives its place in the stream, and a lost, repeated or misplaced
 * one shows at once. They cover a full queue, short reads, wrapping, copying into a display-style
 * ring and resizing. The last test runs writer and reader on two threads.
 */
#include "dsp/AudioFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

namespace
{
    std::vector<float> ramp (int n, float start = 0.0f)
    {
        std::vector<float> v ((size_t) n);
        std::iota (v.begin(), v.end(), start);
        return v;
    }
}

TEST (AudioFifo, NewQueueHolds511AndDropsTheNewest)
{
    AudioFifo fifo;
    const auto data = ramp (512);

    fifo.write (data.data(), 511);
    EXPECT_EQ (fifo.getNumReady(), 511);

    const float extra = 1000.0f;
    // The queue is full, so the incoming sample is dropped; the read below must still find the
    // first 511 unchanged.
    fifo.write (&extra, 1);
    EXPECT_EQ (fifo.getNumReady(), 511);

    std::vector<float> out (511);
    EXPECT_EQ (fifo.read (out.data(), 511), 511);
    EXPECT_EQ (out, std::vector<float> (data.begin(), data.begin() + 511));
}

TEST (AudioFifo, ShortReadLeavesTheRestOfTheDestinationUntouched)
{
    AudioFifo fifo;
    const auto data = ramp (5, 1.0f);
    fifo.write (data.data(), 5);

    std::vector<float> out (8, -1.0f);
    EXPECT_EQ (fifo.read (out.data(), 8), 5);
    EXPECT_EQ (out, (std::vector<float> { 1, 2, 3, 4, 5, -1, -1, -1 }));
    EXPECT_EQ (fifo.read (out.data(), 8), 0);
}

TEST (AudioFifo, WrapsAcrossTheEndOfTheRing)
{
    AudioFifo fifo;
    fifo.setSize (16);

    std::vector<float> out (16);
    float next = 0.0f, expected = 0.0f;

    // Blocks of 11 in a ring of 16 start at 0, 11, 6, 1 and so on, so the wrap falls at many
    // different places.
    for (int round = 0; round < 20; ++round)
    {
        const auto chunk = ramp (11, next);
        next += 11.0f;
        fifo.write (chunk.data(), 11);

        ASSERT_EQ (fifo.read (out.data(), 11), 11);
        for (int i = 0; i < 11; ++i)
            ASSERT_EQ (out[(size_t) i], expected++);
    }
}

TEST (AudioFifo, ReadIntoRingDropsTheOldestBeyondTheRing)
{
    AudioFifo fifo;
    fifo.setSize (1024);
    const auto data = ramp (600);
    fifo.write (data.data(), 600);

    std::vector<float> ring (512, -1.0f);
    // 600 samples are waiting and the ring takes 512, so the oldest 88 are skipped.
    EXPECT_EQ (fifo.readIntoRing (ring.data(), 512, 100), 512);

    // Samples 88..599 land from index 100 on, wrapping at 512.
    EXPECT_EQ (ring[100], 88.0f);
    EXPECT_EQ (ring[511], 88.0f + 411.0f);
    EXPECT_EQ (ring[0], 88.0f + 412.0f);
    EXPECT_EQ (ring[99], 599.0f);

    EXPECT_EQ (fifo.readIntoRing (ring.data(), 512, -1), 0);
}

TEST (AudioFifo, SetSizeEmptiesAndNeverShrinksStorage)
{
    AudioFifo fifo;
    fifo.setSize (2048);
    const auto data = ramp (100);
    fifo.write (data.data(), 100);

    fifo.setSize (64);
    EXPECT_EQ (fifo.getNumReady(), 0);
    EXPECT_EQ (fifo.getCapacity(), 64);
    // One slot always stays empty, which tells a full ring from an empty one: 64 slots hold 63
    // samples.
    EXPECT_EQ (fifo.getFreeSpace(), 63);
}

TEST (AudioFifo, ConcurrentProducerAndConsumerKeepOrder)
{
    AudioFifo fifo;
    fifo.setSize (256);

    // Well below 2^24, up to which a float holds every whole number exactly, so counting in floats
    // is sound.
    constexpr int total = 200000;
    std::atomic<int> dropped { 0 };

    std::thread producer ([&]
    {
        float value = 0.0f;
        float chunk[37];
        for (int written = 0; written < total;)
        {
            const auto n = std::min (37, total - written);
            // A write without room would drop samples, so the producer waits. Only the producer
            // fills the queue, so the space seen here cannot shrink before the write.
            if (fifo.getFreeSpace() < n)
            {
                std::this_thread::yield();
                continue;
            }
            for (int i = 0; i < n; ++i)
                chunk[i] = value++;
            fifo.write (chunk, n);
            written += n;
        }
    });

    float expected = 0.0f;
    std::vector<float> out (64);
    int received = 0;
    while (received < total)
    {
        const auto n = fifo.read (out.data(), 64);
        for (int i = 0; i < n; ++i)
        {
            // Expectation restarts from the sample received, so one gap counts once and not for
            // every sample after it.
            if (out[(size_t) i] != expected)
                dropped.fetch_add (1);
            expected = out[(size_t) i] + 1.0f;
        }
        received += n;
        if (n == 0)
            std::this_thread::yield();
    }

    producer.join();
    EXPECT_EQ (dropped.load(), 0);
    EXPECT_EQ (expected, (float) total);
}
