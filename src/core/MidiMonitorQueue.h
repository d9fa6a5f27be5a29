#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** Hands monitored MIDI from any number of audio threads to the message thread.

    Several main instances may push from parallel audio threads, so producers
    claim slots with a compare-and-swap on a sequence number per slot (a bounded
    multi-producer queue); the one consumer is the message thread. Messages are
    held in fixed slots of up to three bytes: longer ones (system exclusive) are
    not monitored. Pushing never locks, waits or allocates; a full queue drops
    the new message. */
class MidiMonitorQueue
{
public:
    static constexpr int capacity = 256; // a power of two

    MidiMonitorQueue();

    /** Any thread, many at once. False when the message was dropped. */
    bool push (const juce::MidiMessage& message) noexcept;

    /** The consumer thread only. False when nothing is queued. */
    bool pop (juce::MidiMessage& message);

private:
    struct Slot
    {
        std::atomic<size_t> sequence { 0 };
        juce::uint8 bytes[3] {};
        juce::uint8 numBytes = 0;
        double timeStamp = 0.0;
    };

    std::array<Slot, capacity> slots;
    alignas (64) std::atomic<size_t> writePosition { 0 };
    alignas (64) size_t readPosition = 0;

    JUCE_DECLARE_NON_COPYABLE (MidiMonitorQueue)
};
