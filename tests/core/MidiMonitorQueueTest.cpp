/*
 * Checks a bounded queue of short MIDI messages, first from one thread at its exact capacity, then
 * with four producers against one consumer. A push that finds no room returns false and leaves the
 * stored messages as they are, so the caller decides whether to drop or retry.
 */
#include "core/MidiMonitorQueue.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

TEST (MidiMonitorQueue, KeepsShortMessagesInOrderAndDropsWhenFull)
{
    MidiMonitorQueue queue;

    for (int i = 0; i < MidiMonitorQueue::capacity; ++i)
        ASSERT_TRUE (queue.push (juce::MidiMessage::controllerEvent (1, 7, i % 128)));

    EXPECT_FALSE (queue.push (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));

    const juce::uint8 sysex[] = { 1, 2, 3, 4 };
    juce::MidiMessage message;
    ASSERT_TRUE (queue.pop (message));
    EXPECT_EQ (message.getControllerValue(), 0);
    // The pop just before freed a slot, so this refusal is due to the message's length and not to
    // a full queue.
    EXPECT_FALSE (queue.push (juce::MidiMessage::createSysExMessage (sysex, 4)));

    for (int i = 1; i < MidiMonitorQueue::capacity; ++i)
    {
        ASSERT_TRUE (queue.pop (message));
        EXPECT_EQ (message.getControllerValue(), i % 128);
    }

    EXPECT_FALSE (queue.pop (message));
}

TEST (MidiMonitorQueue, SeveralProducersLoseNothingThatFits)
{
    MidiMonitorQueue queue;
    constexpr int producers = 4, perProducer = 16000;

    std::vector<std::thread> threads;
    std::atomic<int> dropped { 0 };

    for (int p = 0; p < producers; ++p)
        threads.emplace_back ([&, p]
        {
            for (int i = 0; i < perProducer; ++i)
            {
                // Channel and controller data carry producer and index: i = 300 travels as
                // controller 2, value 44, and 2 * 128 + 44 gives 300 back. With 16000 messages the
                // controller number stays at 124 or below.
                const auto message = juce::MidiMessage::controllerEvent (p + 1, i / 128, i % 128);
                while (! queue.push (message))
                    std::this_thread::yield();
            }
        });

    std::vector<int> next (producers, 0);
    int received = 0;
    juce::MidiMessage message;

    while (received < producers * perProducer)
    {
        if (! queue.pop (message))
        {
            std::this_thread::yield();
            continue;
        }

        const auto p = message.getChannel() - 1;
        const auto i = message.getControllerNumber() * 128 + message.getControllerValue();
        if (i != next[(size_t) p])
            dropped.fetch_add (1);
        // Resuming from the received index counts a gap once instead of at every later message.
        next[(size_t) p] = i + 1;
        ++received;
    }

    // Joined only after draining, since producers retry for as long as the queue is full.
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (dropped.load(), 0);
}
