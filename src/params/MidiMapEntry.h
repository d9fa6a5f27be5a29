#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

/** One MIDI-learn mapping of a parameter. */
struct MidiMapEntry
{
    /** The default record: the two-byte message F0 F7 and everything else zero. */
    MidiMapEntry();

    /** From a learned message and the name of the device it came from. */
    MidiMapEntry (const juce::MidiMessage& message, const juce::String& device);

    /** From a message alone (the parameter editor's learn button): a controller
        value of 3 or less counts as 0. */
    explicit MidiMapEntry (const juce::MidiMessage& message);

    MidiMapEntry (const MidiMapEntry& other);
    MidiMapEntry& operator= (const MidiMapEntry& other);

    /** Same length and either the same note (any velocity, on or off) on the
        same channel, or the same first two bytes. */
    bool matchesMessage (const juce::MidiMessage& m) const;

    static bool isNoteMessage (const juce::MidiMessage& m);

    /** The stored form: a "mapEntry" tree. */
    juce::ValueTree toTree() const;
    static MidiMapEntry fromTree (const juce::ValueTree& tree);

    juce::String device;
    juce::MidiMessage message;
    int deviceMode = 0;
    float midiValueNormalized = 0.0f;

    /** The value of the last message matched to this entry (-1 before any);
        written by the audio thread. */
    std::atomic<float> value { -1.0f };
    bool fine = false;
};
