/*
 * Checks MidiMapEntry, one stored mapping, and MidiLearner, which searches a list of them for an
 * incoming message. An entry compares kind, channel and number; the learner also weighs the device
 * name and the fine flag, and a match leaves the incoming value in the entry.
 */
#include "params/MidiMapEntry.h"
#include "params/MidiLearner.h"

#include <gtest/gtest.h>

TEST (MidiMapEntry, MatchRules)
{
    const MidiMapEntry note (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), "kbd");
    // Velocity plays no part, and a note-off matches a mapping made from a note-on.
    EXPECT_TRUE (note.matchesMessage (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 3)));
    EXPECT_TRUE (note.matchesMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1)));
    EXPECT_FALSE (note.matchesMessage (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100)));
    EXPECT_FALSE (note.matchesMessage (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100)));

    const MidiMapEntry cc (juce::MidiMessage::controllerEvent (1, 7, 64), {});
    EXPECT_TRUE (cc.matchesMessage (juce::MidiMessage::controllerEvent (1, 7, 0)));
    EXPECT_FALSE (cc.matchesMessage (juce::MidiMessage::controllerEvent (2, 7, 64)));
    EXPECT_FALSE (cc.matchesMessage (juce::MidiMessage::programChange (1, 7)));
}

TEST (MidiMapEntry, CarriedValues)
{
    EXPECT_EQ (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 7, 64), {}).midiValueNormalized, 64.0f);
    EXPECT_EQ (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 7, 3)).midiValueNormalized, 0.0f);
    // A note carries its velocity as a fraction, 127/127 = 1, while controllers and program
    // changes carry the raw number.
    EXPECT_NEAR (MidiMapEntry (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 127), {}).midiValueNormalized, 1.0f, 1e-6f);
    EXPECT_EQ (MidiMapEntry (juce::MidiMessage::programChange (1, 9), {}).midiValueNormalized, 9.0f);
    EXPECT_EQ (MidiMapEntry (juce::MidiMessage::noteOff (1, 1), {}).midiValueNormalized, 0.0f);

    const MidiMapEntry empty;
    EXPECT_EQ (empty.message.getRawDataSize(), 2);
    // -1 lies outside the 0 to 1 of a received value, so an entry that has seen no message can be
    // told apart.
    EXPECT_EQ (empty.value, -1.0f);
}

TEST (MidiLearner, MatchingSkipsFineAndOtherDevices)
{
    MidiLearner learner;
    MidiMapEntry fine (juce::MidiMessage::controllerEvent (1, 7, 0), "a");
    fine.fine = true;
    learner.addMapEntry (fine);
    learner.addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 8, 0), "a"));

    // With false as the last argument the fine entry is passed over; with true it is found and
    // takes 127/127 = 1.
    EXPECT_FALSE (learner.matchesMessage (juce::MidiMessage::controllerEvent (1, 7, 127), {}, false));
    EXPECT_TRUE (learner.matchesMessage (juce::MidiMessage::controllerEvent (1, 7, 127), {}, true));
    EXPECT_EQ (learner.getMappings()[0].value.load(), 1.0f);
    // Two different device names do not match, but the empty name above did match an entry of
    // device a.
    EXPECT_FALSE (learner.matchesMessage (juce::MidiMessage::controllerEvent (1, 8, 127), "b", false));
    EXPECT_TRUE (learner.matchesMessage (juce::MidiMessage::controllerEvent (1, 8, 127), "a", false));
    EXPECT_TRUE (learner.isAnyMappedControlDown());
}
