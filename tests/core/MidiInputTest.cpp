/*
 * Follows MIDI from the audio block to its effects: program changes that step through presets and
 * controllers that move mapped parameters. Some tests call processBlock on a processor directly,
 * others load the plug-in through HostHarness and send the same events as host MIDI. A block alone
 * does not show the result of a step, so the tests pump messages before they look. Preset and
 * mapping files lie in folders the tests share, so they are written before the host loads, and old
 * presets are deleted first.
 */
#include "core/Shared.h"
#include "dsp/FendrilProcessor.h"
#include "support/HostHarness.h"
#include "support/RealtimeProbe.h"
#include "support/TestProcessor.h"
#include "support/WaitUntilIdle.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // Gives each program a block of its own, at sample 0, so the processor meets the changes in
    // separate calls and in the given order.
    void sendPrograms (TestProcessor& p, std::initializer_list<int> programs, int channel = 1)
    {
        juce::AudioBuffer<float> block (2, 64);
        for (const auto program : programs)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::programChange (channel, program), 0);
            block.clear();
            p.processBlock (block, midi);
        }
    }
}

TEST (MidiInput, ProgramChangesStepThroughThePresets)
{
    // The presets are A..E and none is loaded: a first step forward loads A,
    // a first step back the entry at n - 2 (D).
    struct Case { std::vector<int> programs; const char* expected; };
    // In { 5, 6, 7 } the 5 is only the reference, 6 loads A and 7 loads B. A drop of 8 (20 to 12)
    // steps back once, one of 15 (20 to 5) does not step, and neither does a repeated number. { 0,
    // 64, 65 } makes one step in all, hence A and not B.
    const Case cases[] = {
        { { 5, 6, 7 }, "B" },
        { { 20, 12 }, "D" },
        { { 20, 5 }, "" },
        { { 0, 64, 65 }, "A" },
        { { 3 }, "" },
        { { 9, 9 }, "" },
    };

    presetsFolder.deleteRecursively();
    for (const auto& c : cases)
    {
        TestProcessor p;
        p.prepareToPlay (48000.0, 64);
        // The cases that expect an empty name need a processor that has loaded nothing by itself.
        p.loadsDefaultPreset = false;
        for (const auto* name : { "A", "B", "C", "D", "E" })
        {
            p.meta.setProperty ("name", name, nullptr);
            p.savePresetFile();
        }
        // Saving left the name E in meta; a fresh tree keeps it from being taken for the current
        // preset.
        p.meta = juce::ValueTree ("meta");

        // The library takes the written files in on its own thread.
        ASSERT_TRUE (pumpMessagesUntil ([&p] { return p.getPresetList().size() >= 5; }, 5000));

        // No messages are pumped between the programs, so two steps in a row must add up even
        // though the message thread has not run in between.
        for (auto program : c.programs)
            sendPrograms (p, { program });
        pumpMessages (80);
        waitUntilIdle (p);

        EXPECT_EQ (p.getCurrentPresetName(), c.expected) << c.programs.size() << " programs, first " << c.programs.front();
    }
}

TEST (MidiInput, EmbeddedProcessorsNeitherStepNorMonitor)
{
    TestProcessor embedded (false);
    embedded.prepareToPlay (48000.0, 64);
    // On a main instance these numbers would step forward twice; here even the last program number
    // must keep its initial -1.
    sendPrograms (embedded, { 1, 2, 3 });
    pumpMessages (50);
    EXPECT_EQ (embedded.getCurrentPresetName(), "");
    EXPECT_EQ (embedded.lastProgramNumber.load(), -1);
}

TEST (MidiInput, MidiAndParameterLfosAllocateNothingOnTheAudioThread)
{
    TestProcessor p;
    p.prepareToPlay (48000.0, 512);
    p.getParam (1)->addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 7, 0), {}));
    p.getParam (0)->getAutomator()->setEnabled (true);

    // Starts at -1 so that a count never taken cannot pass for zero.
    long allocations = -1;
    const juce::uint8 sysexData[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    // Built outside the measured loop, because a message of this length keeps its bytes on the
    // heap.
    const auto sysex = juce::MidiMessage::createSysExMessage (sysexData, (int) sizeof (sysexData));
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        // Space reserved here outlasts clear(), so adding the three short events per block does
        // not grow the buffer while the probe counts.
        midi.ensureSize (1024);
        for (int i = 0; i < 20; ++i)
            p.processBlock (block, midi);

        // The probe starts after 20 blocks without MIDI, which leaves allocations of the first
        // blocks out of the count.
        const RealtimeProbe probe;
        for (int i = 0; i < 5000; ++i)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, i % 128), 3);
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 9);
            midi.addEvent (sysex, 11); // longer messages are skipped without allocating
            block.clear();
            p.processBlock (block, midi);
        }
        allocations = probe.allocations();
    });
    audio.join();

    EXPECT_EQ (allocations, 0);
    // The last controller value is 4999 % 128 = 7, so the parameter ends near 5.51. This shows
    // that the mapping was really applied and the zero above was not won by ignoring the MIDI.
    EXPECT_NEAR (p.getParam (1)->getRealValue(), 100.0f * (4999 % 128) / 127.0f, 0.01f);
}

TEST (MidiInput, AHostedControllerReachesALearnedMapping)
{
    // A stored mapping of controller 7 on channel 1 to "Mix".
    midiMapsFolder.createDirectory();
    {
        juce::ValueTree settings ("settings");
        settings.setProperty ("pluginName", "Fendril", nullptr);
        auto map = settings.getOrCreateChildWithName ("Mix", nullptr).getOrCreateChildWithName ("Mix", nullptr).getOrCreateChildWithName ("midiMap", nullptr);
        map.appendChild (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 7, 0), {}).toTree(), nullptr);
        juce::FileOutputStream out (midiMapsFolder.getChildFile ("Fendril"));
        // A FileOutputStream opens an existing file at its end, so rewinding and truncating are
        // what replace older contents. The enclosing block closes the stream before the host loads
        // the plug-in.
        out.setPosition (0);
        out.truncate();
        settings.writeToStream (out);
    }

    HostHarness host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    ASSERT_TRUE (host.prepare (2));
    pumpMessages (200);

    auto* mixParam = host.plugin().getParameters()[1];
    ASSERT_EQ (mixParam->getName (100), "Mix");
    // Starts at the top of the range so that controller value 0 has a visible distance to move it.
    mixParam->setValueNotifyingHost (1.0f);

    juce::AudioBuffer<float> block (2, 512);
    for (int i = 0; i < 10; ++i)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 0);
        block.clear();
        host.process (block, midi);
        pumpMessages (20);
    }

    EXPECT_NEAR (mixParam->getValue(), 0.0f, 1e-4f) << "the controller, sent as host MIDI, moved the mapped parameter";

    pumpMessages (200); // the deferred gesture ends 100 ms after the last change
}

TEST (MidiInput, HostedProgramChangesStepThroughThePresets)
{
    // Two presets with different mixes, A and B.
    presetsFolder.deleteRecursively();
    {
        FendrilProcessor writer;
        // The mixes 10 and 90 read as 0.1 and 0.9 on the host's normalised scale.
        for (const auto& [name, mix] : { std::pair { "A", 10.0f }, std::pair { "B", 90.0f } })
        {
            writer.meta.setProperty ("name", name, nullptr);
            writer.getParam (1)->setRealValue (mix);
            writer.savePresetFile();
        }
    }

    HostHarness host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    ASSERT_TRUE (host.prepare (2));
    auto* mixParam = host.plugin().getParameters()[1];
    // Neither preset's value, so the final reading tells no step (0.5), one step (0.1) and two
    // steps (0.9) apart.
    mixParam->setValueNotifyingHost (0.5f);

    juce::AudioBuffer<float> block (2, 512);
    for (const auto program : { 3, 4, 5 })
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, program), 0);
        block.clear();
        host.process (block, midi);
        pumpMessages (50);
    }

    // Program changes reach the plug-in through the wrapper's emulated MIDI
    // controller parameters: 3 sets the reference, 4 and 5 step to A, then B.
    for (int i = 0; i < 100 && std::abs (mixParam->getValue() - 0.9f) > 1e-4f; ++i)
        pumpMessages (10);
    EXPECT_NEAR (mixParam->getValue(), 0.9f, 1e-4f);
}
