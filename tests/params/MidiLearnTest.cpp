/*
 * Exercises MIDI learn on one MidiParam: learning a mapping from incoming events, moving the value
 * through mappings, and keeping them in a ValueTree. Learning takes two steps: processMidi
 * captures the first note or controller and ends the learning state, then serviceLearnedMapping
 * turns the capture into a mapping, so both must run before the mapping acts. Mappings also come
 * straight from addMapEntry or from loadState, and later changes show up in the tree that was
 * loaded last. The final test runs these calls against a thread that processes blocks without a
 * pause and counts its allocations.
 */
#include "editor/MessageWindow.h"
#include "params/MidiParam.h"
#include "support/HostHarness.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
    // Puts the messages at sample positions 0, 1, 2 and so on, so they are read in the order of
    // the list.
    juce::MidiBuffer bufferOf (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer b;
        int position = 0;
        for (const auto& m : messages)
            b.addEvent (m, position++);
        return b;
    }

    // Runs one block through the parameter with an empty device name, as host MIDI has none; the
    // output buffer is dropped.
    void play (MidiParam& p, std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer out;
        p.processMidi (bufferOf (messages), out, {}, p.getValue());
    }

    std::unique_ptr<MidiParam> makeParam() { return std::make_unique<MidiParam> ("Target", juce::NormalisableRange<float> (0.0f, 1.0f)); }
}

TEST (MidiLearn, TheFirstNoteOrControllerIsLearnedOtherMessagesAreNot)
{
    auto p = makeParam();
    p->startLearning();
    EXPECT_EQ (getLastMessageWindowText(), " Waiting for Midi ");

    play (*p, { juce::MidiMessage::programChange (1, 3), juce::MidiMessage::pitchWheel (1, 100),
                juce::MidiMessage::channelPressureChange (1, 5), juce::MidiMessage::aftertouchChange (1, 60, 3) });
    EXPECT_TRUE (p->isLearning());

    // Both events are in one block: the first is learned with its value 100, and the second would
    // set the value to 0 if it found a mapping.
    play (*p, { juce::MidiMessage::controllerEvent (1, 7, 100), juce::MidiMessage::controllerEvent (1, 7, 0) });
    EXPECT_FALSE (p->isLearning());
    EXPECT_FALSE (p->hasMappings()) << "the audio thread only hands the mapping over";
    EXPECT_EQ (p->getRealValue(), 0.0f) << "later events of the learning block find no mapping yet";

    p->serviceLearnedMapping();
    ASSERT_TRUE (p->hasMappings());
    EXPECT_TRUE (getLastMessageWindowText().startsWith ("Mapped "));

    // Mappings are stored under the parameter's own child, in midiMap, with one child for each
    // mapping.
    const auto stored = p->mapTree.getChildWithName ("Target").getChildWithName ("midiMap").getChild (0);
    EXPECT_EQ (stored["type"].toString(), "Control");
    // A controller keeps its raw value here, 100 and not 100 / 127, although the property is
    // called normalised.
    EXPECT_EQ ((double) stored["midiValueNormalized"], 100.0);
    EXPECT_EQ ((int) stored["controllerNumber"], 7);
    EXPECT_EQ ((int) stored["controllerValue"], 100);

    play (*p, { juce::MidiMessage::controllerEvent (2, 7, 127) });
    EXPECT_EQ (p->getRealValue(), 0.0f) << "another channel";
    play (*p, { juce::MidiMessage::controllerEvent (1, 7, 127) });
    EXPECT_EQ (p->getRealValue(), 1.0f);
}

TEST (MidiLearn, NoteOffLearnsANoteMappingThatAnyVelocityMoves)
{
    auto p = makeParam();
    p->startLearning();
    play (*p, { juce::MidiMessage::noteOff (1, 60) });
    p->serviceLearnedMapping();

    const auto stored = p->getMappings()[0].toTree();
    // A note-off is stored as a NoteOn mapping with value 0, since one note mapping answers both
    // messages.
    EXPECT_EQ (stored["type"].toString(), "NoteOn");
    EXPECT_EQ ((double) stored["midiValueNormalized"], 0.0);

    play (*p, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    EXPECT_NEAR (p->getRealValue(), 100.0f / 127.0f, 1e-6f);
}

TEST (MidiLearn, FineControlsAddOneStep)
{
    struct Case { float start; int fineValue; float expected; };
    // The start is rounded down to a coarse step of 1/127 and the fine value adds its share of one
    // step: 0.5 * 127 = 63.5 becomes 63, and (63 + 64/127) / 127 = 0.500031. For 0.25 it is 31,
    // and (31 + 127/127) / 127 = 0.251969, exactly the next coarse step.
    const Case cases[] = { { 0.5f, 64, 0.5000310f }, { 0.25f, 127, 0.2519685f } };

    for (const auto& c : cases)
    {
        auto p = makeParam();
        p->addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 20, 0), {}));
        p->addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 52, 0), {}));
        // The entry to mark is found by its message, so controller 52 becomes fine and controller
        // 20 stays coarse.
        p->setFine (juce::MidiMessage::controllerEvent (1, 52, 0), true);
        p->setValueNormalised (c.start, false, 0.0);

        play (*p, { juce::MidiMessage::controllerEvent (1, 52, c.fineValue) });
        EXPECT_NEAR (p->getRealValue(), c.expected, 1e-6f) << c.start;
    }

    auto both = makeParam();
    // The fine entry is added first, so the coarse one wins by its kind and not by its place in
    // the list. From 0 the fine entry alone would reach just 1/127.
    MidiMapEntry fine (juce::MidiMessage::controllerEvent (1, 20, 0), {});
    fine.fine = true;
    both->addMapEntry (fine);
    both->addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 20, 0), {}));
    play (*both, { juce::MidiMessage::controllerEvent (1, 20, 127) });
    EXPECT_EQ (both->getRealValue(), 1.0f) << "with a coarse and a fine entry the coarse one acts";
}

TEST (MidiLearn, ToggleModeFlipsOnNoteOnsOnly)
{
    auto p = makeParam();
    p->learnMode = MidiParam::toggleMode;
    p->addMapEntry (MidiMapEntry (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), {}));

    // One value after each message: the first note-on flips to 1, its note-off leaves it, the
    // second note-on flips back to 0 whatever its velocity, and the last note-off leaves that.
    const float expected[] = { 1.0f, 1.0f, 0.0f, 0.0f };
    int i = 0;
    for (const auto& m : { juce::MidiMessage::noteOn (1, 36, (juce::uint8) 90), juce::MidiMessage::noteOff (1, 36),
                           juce::MidiMessage::noteOn (1, 36, (juce::uint8) 10), juce::MidiMessage::noteOff (1, 36) })
    {
        play (*p, { m });
        EXPECT_EQ (p->getRealValue(), expected[i++]);
    }
}

TEST (MidiLearn, StoredMappingsAreReadBackOnceAndRebuildTheirMessages)
{
    // The bytes show which property each type uses. A note's 100/127 becomes velocity 0x64; the
    // wheel's 0.4 becomes 51 (0x33) in the high byte with a low byte of 0; a program change has
    // two bytes; a controller takes controllerValue 33 (0x21) and ignores the 9.0.
    struct Case { const char* type; int channel, number; double value; int controllerValue; juce::uint8 bytes[3]; int size; };
    const Case cases[] = {
        { "NoteOn", 2, 60, 100.0 / 127.0, 0, { 0x91, 0x3c, 0x64 }, 3 },
        { "PitchWheel", 3, 0, 0.4, 0, { 0xe2, 0x00, 0x33 }, 3 },
        { "Program", 16, 5, 0.0, 0, { 0xcf, 0x05, 0 }, 2 },
        { "Control", 0, 7, 9.0, 33, { 0xb0, 0x07, 0x21 }, 3 },
    };

    juce::ValueTree settings ("settings");
    // The parameter's child is nested twice in the settings. A ValueTree is a handle to shared
    // data, so map still sees what the parameter later does to this node.
    auto map = settings.getOrCreateChildWithName ("Target", nullptr).getOrCreateChildWithName ("Target", nullptr).getOrCreateChildWithName ("midiMap", nullptr);
    for (const auto& c : cases)
    {
        juce::ValueTree e ("mapEntry");
        e.setProperty ("type", c.type, nullptr);
        // Channel 0 in the table means that the property is left out; the message is then rebuilt
        // on channel 1, hence the status byte 0xb0.
        if (c.channel > 0)
            e.setProperty ("channel", c.channel, nullptr);
        e.setProperty ("number", c.number, nullptr);
        e.setProperty ("midiValueNormalized", c.value, nullptr);
        e.setProperty ("controllerValue", c.controllerValue, nullptr);
        e.setProperty ("device", "Some Keyboard", nullptr);
        map.appendChild (e, nullptr);
    }

    auto p = makeParam();
    p->loadState (settings);
    p->loadState (settings); // reading twice keeps one copy

    const auto mappings = p->getMappings();
    ASSERT_EQ ((int) mappings.size(), 4);
    for (size_t i = 0; i < mappings.size(); ++i)
    {
        const auto& m = mappings[i].message;
        ASSERT_EQ (m.getRawDataSize(), cases[i].size) << cases[i].type;
        EXPECT_EQ (std::memcmp (m.getRawData(), cases[i].bytes, (size_t) cases[i].size), 0) << cases[i].type;
    }

    // Host MIDI has no device name: a stored device still matches.
    play (*p, { juce::MidiMessage::noteOn (2, 60, (juce::uint8) 127) });
    EXPECT_EQ (p->getRealValue(), 1.0f);

    p->clearMappings();
    EXPECT_FALSE (p->hasMappings());
    // Clearing empties the loaded tree too, so the mappings do not come back with the next save.
    EXPECT_EQ (map.getNumChildren(), 0);
}

// The settings job reads the stored maps on its own thread and hands the
// tree to the message thread, which takes it over on its next service. A
// mapping added or cleared before that goes into the tree read last, the one
// that is saved.
TEST (MidiLearn, ChangesRightAfterAnotherThreadReadTheMapsGoIntoTheTreeItRead)
{
    struct Case { const char* what; bool storedFirst; std::function<void (MidiParam&)> change; int stored; };
    const Case cases[] = {
        { "add", false, [] (MidiParam& p) { p.addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 20, 64), {})); }, 1 },
        { "clear", true, [] (MidiParam& p) { p.clearMappings(); }, 0 },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree settings ("settings");
        auto map = settings.getOrCreateChildWithName ("Target", nullptr).getOrCreateChildWithName ("Target", nullptr)
                             .getOrCreateChildWithName ("midiMap", nullptr);
        if (c.storedFirst)
            map.appendChild (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 7, 0), {}).toTree(), nullptr);

        auto p = makeParam();
        std::thread job ([&] { p->loadState (settings); });
        job.join();

        // The change comes straight after the join with no service call between, so it has to take
        // over the newly read tree itself before it writes.
        c.change (*p);
        EXPECT_EQ (map.getNumChildren(), c.stored) << c.what;
        EXPECT_TRUE (p->mapTree.isAChildOf (settings)) << c.what;
    }
}

TEST (MidiLearn, MenuListsMappingsNewestFirstClearOfTheFixedIds)
{
    auto p = makeParam();
    for (int cc = 1; cc <= 12; ++cc)
        p->addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, cc, 0), {}));

    juce::Array<int> ids;
    const auto menu = p->createMidiMenu();
    // The iterator stays on the top level of the menu, and separators, whose id is 0, are left
    // out.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID != 0)
            ids.add (it.getItem().itemID);

    EXPECT_EQ (ids[0], 221);
    EXPECT_EQ (ids[1], 222);
    // A mapping's item id is firstMappingItemId plus its index, so with twelve mappings the newest
    // has + 11 and comes first, and the oldest has + 0 and comes last.
    EXPECT_EQ (ids[2], MidiLearner::firstMappingItemId + 11);
    EXPECT_EQ (ids.getLast(), MidiLearner::firstMappingItemId);
    EXPECT_FALSE (ids.contains (11));
    EXPECT_FALSE (ids.contains (12));
}

TEST (MidiLearn, LearningClearingAndReadingRaceTheAudioThreadSafely)
{
    auto p = makeParam();
    std::atomic<bool> stop { false };
    // Starts at -1 so that a thread that never got as far as its count fails the check for 0.
    long allocations = -1;

    std::thread audio ([&]
    {
        const auto block = bufferOf ({ juce::MidiMessage::controllerEvent (1, 7, 64), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 99) });
        juce::MidiBuffer out;
        // One block goes through before the probe starts, so what the thread sets up on first use
        // is not counted.
        p->processMidi (block, out, {}, 0.0f);

        const RealtimeProbe probe;
        while (! stop.load())
            p->processMidi (block, out, {}, p->getValue());
        allocations = probe.allocations();
    });

    juce::ValueTree settings ("settings");
    for (int i = 0; i < 300; ++i)
    {
        // Whether the audio thread has captured anything by the time of the service call depends
        // on timing, so the test checks no mapping or value, just the allocations.
        p->addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 7, 0), {}));
        p->startLearning();
        p->serviceLearnedMapping();
        p->setFine (juce::MidiMessage::controllerEvent (1, 7, 0), (i % 2) == 0);
        p->loadState (settings);
        p->clearMappings();
    }

    stop = true;
    audio.join();
    EXPECT_EQ (allocations, 0);
}
