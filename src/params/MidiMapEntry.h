#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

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

    /** Same length and either the same note (any velocity, on or off) on the
        same channel, or the same first two bytes. */
    bool matchesMessage (const juce::MidiMessage& m) const;

    static bool isNoteMessage (const juce::MidiMessage& m);

    juce::String device;
    juce::MidiMessage message;
    int deviceMode = 0;
    float midiValueNormalized = 0.0f;
    float value = -1.0f;
    bool fine = false;
};
