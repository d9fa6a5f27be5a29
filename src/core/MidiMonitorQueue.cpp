/*
 * A ring in which each slot's sequence number says whose turn it is. Equal to a position, the slot
 * is free for the push at that position; one higher, it holds that push's message. After reading,
 * pop raises the number to the position one lap later.
 */
#include "core/MidiMonitorQueue.h"

static_assert ((MidiMonitorQueue::capacity & (MidiMonitorQueue::capacity - 1)) == 0);

MidiMonitorQueue::MidiMonitorQueue()
{
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i].sequence.store (i, std::memory_order_relaxed);
}

bool MidiMonitorQueue::push (const juce::MidiMessage& message) noexcept
{
    const auto size = message.getRawDataSize();
    if (size <= 0 || size > 3)
        return false;

    auto position = writePosition.load (std::memory_order_relaxed);

    for (;;)
    {
        auto& slot = slots[position & (capacity - 1)];
        const auto sequence = slot.sequence.load (std::memory_order_acquire);
        const auto difference = (std::ptrdiff_t) sequence - (std::ptrdiff_t) position;

        if (difference == 0)
        {
            // A failed exchange puts the current write position into position, so the loop simply
            // tries again.
            if (writePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
            {
                std::copy_n (message.getRawData(), size, slot.bytes);
                slot.numBytes = (juce::uint8) size;
                slot.timeStamp = message.getTimeStamp();
                // Stored last, with release order, so that pop never sees the number before the
                // bytes, size and time.
                slot.sequence.store (position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
        {
            return false; // full
        }
        else
        {
            position = writePosition.load (std::memory_order_relaxed);
        }
    }
}

bool MidiMonitorQueue::pop (juce::MidiMessage& message)
{
    auto& slot = slots[readPosition & (capacity - 1)];
    const auto sequence = slot.sequence.load (std::memory_order_acquire);

    if ((std::ptrdiff_t) sequence - (std::ptrdiff_t) (readPosition + 1) < 0)
        return false; // empty

    message = juce::MidiMessage (slot.bytes, slot.numBytes, slot.timeStamp);
    // After position 5 is read, slot 5 gets 261, the next position that maps to it.
    slot.sequence.store (readPosition + capacity, std::memory_order_release);
    ++readPosition;
    return true;
}
