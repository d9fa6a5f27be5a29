/*
 * Holds MidiMapIndex to the result of the plain way, in which each MidiParam reads the whole block
 * itself. The first test gives two sets of parameters the same random mappings and events, runs
 * one set through the index and the other through walk, and compares them after each block. The
 * other tests add mappings, start learning or clear while blocks go through. No test tells the
 * index to rebuild, so it has to notice changed mappings by itself.
 */
#include "params/MidiMapIndex.h"
#include "params/MidiParam.h"

#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The processor's MIDI-learn index against the plain walk in which every
// learner sees the whole block: the same values, block after block.
namespace
{
    // Owns parameters P0, P1 and so on, each from 0 to 1 and without mappings, so two sets of the
    // same size start out equal.
    struct Learners
    {
        juce::OwnedArray<MidiParam> params;

        explicit Learners (int count)
        {
            for (int i = 0; i < count; ++i)
                params.add (new MidiParam ("P" + juce::String (i), juce::NormalisableRange<float> (0.0f, 1.0f)));
        }

        // Gives the same unfiltered block to each parameter in turn, which makes it the reference
        // for the index.
        void walk (const juce::MidiBuffer& midi)
        {
            juce::MidiBuffer out;
            for (auto* p : params)
                p->processMidi (midi, out, {}, p->getValue());
        }
    };

    // Draws from just two channels and six numbers, twelve addresses for notes and twelve for
    // controllers, so events often hit a mapping and mappings often share a message.
    juce::MidiMessage randomNoteOrController (juce::Random& r)
    {
        const auto channel = 1 + r.nextInt (2);
        const auto number = r.nextInt (6);
        switch (r.nextInt (3))
        {
            case 0:  return juce::MidiMessage::noteOn (channel, number, (juce::uint8) r.nextInt (128));
            case 1:  return juce::MidiMessage::noteOff (channel, number, (juce::uint8) r.nextInt (128));
            default: return juce::MidiMessage::controllerEvent (channel, number, r.nextInt (128));
        }
    }
}

TEST (MidiLearnIndex, MovesTheParametersExactlyAsEveryLearnerWalkingTheBlock)
{
    constexpr int numParams = 40;
    Learners indexed (numParams), plain (numParams);
    MidiMapIndex index;
    // The seed is fixed, so a failing block comes up again on the next run.
    juce::Random r (11);

    // The same mappings on both sides: several per parameter, some on the
    // same message, fine ones, every learn mode, and mappings no note or
    // controller matches (program change, pitch wheel).
    for (int i = 0; i < numParams; ++i)
    {
        const auto mode = i % 3;
        const auto mappings = r.nextInt (4);
        for (int m = 0; m < mappings; ++m)
        {
            // Two of the eight kinds are the ones that no note or controller matches, about a
            // quarter of the mappings.
            const auto kind = r.nextInt (8);
            const auto message = kind == 0 ? juce::MidiMessage::programChange (1, r.nextInt (6))
                               : kind == 1 ? juce::MidiMessage::pitchWheel (1, r.nextInt (16384))
                                           : randomNoteOrController (r);
            const auto fine = r.nextInt (4) == 0;
            // The message and the fine flag are drawn before this loop; drawing them inside would
            // give the two sides different mappings.
            for (auto* side : { &indexed, &plain })
            {
                auto* p = side->params[i];
                p->learnMode = mode;
                p->addMapEntry (MidiMapEntry (message, {}));
                if (fine)
                    p->setFine (message, true);
            }
        }
    }

    for (int block = 0; block < 300; ++block)
    {
        juce::MidiBuffer midi;
        // Between 0 and 23 events, so empty blocks occur too. The buffer sorts them by their
        // random positions, so they are not read in the order drawn.
        const auto events = r.nextInt (24);
        for (int e = 0; e < events; ++e)
            midi.addEvent (r.nextInt (10) == 0 ? juce::MidiMessage::programChange (1, 2) : randomNoteOrController (r), r.nextInt (512));

        juce::MidiBuffer out;
        index.process (indexed.params, numParams, midi, out);
        plain.walk (midi);

        // Compared exactly and after each block: toggles and fine steps build on the value before,
        // so an event handled in another order would show.
        for (int i = 0; i < numParams; ++i)
            ASSERT_EQ (indexed.params[i]->getValue(), plain.params[i]->getValue()) << "parameter " << i << ", block " << block;
    }
}

TEST (MidiLearnIndex, FollowsNewMappingsLearningAndCrowdedBlocks)
{
    Learners learners (4);
    MidiMapIndex index;
    juce::MidiBuffer out;

    const auto block = [] (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer b;
        int position = 0;
        for (const auto& m : messages)
            b.addEvent (m, position++);
        return b;
    };

    // Nothing mapped yet: nothing moves.
    index.process (learners.params, 4, block ({ juce::MidiMessage::controllerEvent (1, 7, 127) }), out);
    EXPECT_EQ (learners.params[2]->getValue(), 0.0f);

    // A mapping added after the index was built is followed from the next block.
    learners.params[2]->addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 7, 0), {}));
    index.process (learners.params, 4, block ({ juce::MidiMessage::controllerEvent (1, 7, 127) }), out);
    EXPECT_EQ (learners.params[2]->getValue(), 1.0f);

    // Learning takes the first note or controller of the block, whatever it is.
    learners.params[3]->startLearning();
    index.process (learners.params, 4, block ({ juce::MidiMessage::programChange (1, 3), juce::MidiMessage::noteOn (2, 64, 1.0f) }), out);
    // The program change is skipped and the note on channel 2 is learned although no mapping has
    // it, so the index must not filter out unmapped events while a parameter learns.
    EXPECT_FALSE (learners.params[3]->isLearning());
    learners.params[3]->serviceLearnedMapping();
    ASSERT_EQ (learners.params[3]->getMappings().size(), 1u);
    index.process (learners.params, 4, block ({ juce::MidiMessage::noteOn (2, 64, (juce::uint8) 127) }), out);
    EXPECT_EQ (learners.params[3]->getValue(), 1.0f);

    // A block with more events than the index holds goes the plain way, to the same end.
    juce::MidiBuffer crowded;
    // Only the last event carries 0, the others 100. If the events past maxEvents were dropped,
    // the value would stay at 100/127 = 0.787 instead of reaching 0.
    for (int e = 0; e < MidiMapIndex::maxEvents + 100; ++e)
        crowded.addEvent (juce::MidiMessage::controllerEvent (1, 7, e == MidiMapIndex::maxEvents + 99 ? 0 : 100), e);
    index.process (learners.params, 4, crowded, out);
    EXPECT_EQ (learners.params[2]->getValue(), 0.0f);
}

TEST (MidiLearnIndex, ConcurrentMappingChangesWhileBlocksRunAllocateNothing)
{
    Learners learners (16);
    MidiMapIndex index;
    std::atomic<bool> stop { false };
    long allocations = -1;

    std::thread audio ([&]
    {
        juce::MidiBuffer midi, out;
        midi.ensureSize (1024);
        // Controllers 0 to 15, one for each learner below, are added before the probe starts, so
        // filling the buffer is not counted.
        for (int e = 0; e < 16; ++e)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, e, e * 8), e);

        const RealtimeProbe probe;
        while (! stop.load())
            index.process (learners.params, 16, midi, out);
        allocations = probe.allocations();
    });

    for (int round = 0; round < 200; ++round)
    {
        // Neither 5 nor 7 shares a factor with 16, so within the 200 rounds both learning and
        // clearing reach all sixteen learners.
        auto* p = learners.params[round % 16];
        p->addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, round % 16, 0), {}));
        if (round % 5 == 0)
            p->startLearning();
        if (round % 7 == 0)
            p->clearMappings();
    }

    stop = true;
    audio.join();
    EXPECT_EQ (allocations, 0);
}
