/*
 * Saves processor state, restores it and checks what the processor then holds, both directly on
 * FendrilProcessor and TestProcessor and through the built plug-in loaded by HostHarness. State
 * travels as a memory block from getStateInformation to setStateInformation; some tests replace
 * that block with damaged data or the older XML layout. Tests that look at the settled result call
 * waitUntilIdle first, while the last two read values back as soon as the restore returns. Several
 * run a restore against a settings job, opening editors or an audio thread, so the order in which
 * objects are created and destroyed matters.
 */
#include "dsp/FendrilProcessor.h"
#include "support/HostHarness.h"
#include "support/TestProcessor.h"
#include "support/WaitUntilIdle.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <thread>

namespace
{
    // Builds a four-byte tag, a 32-bit little-endian length and the XML bytes without a
    // terminating zero. The length is passed separately so that a test can store one that
    // disagrees with the text.
    juce::MemoryBlock legacyBlock (const juce::String& xml, int lengthField)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt (lengthField);
        out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
        return out.getMemoryBlock();
    }
}

TEST (HostState, RoundTripsEveryParameterAndTheFilterType)
{
    juce::MemoryBlock saved;
    {
        // The source is gone before the target is created, so the values checked below can only
        // have come through the saved block.
        FendrilProcessor source;
        source.getParam (1)->setRealValue (40.0f);
        source.getParam (2)->setRealValue (1234.0f);
        source.getParam (3)->setRealValue (1.7f);
        source.setFilterType (8);
        source.audioNode.volume->setRealValue (-9.0f);
        source.getStateInformation (saved);

        juce::MemoryBlock again;
        source.getStateInformation (again);
        EXPECT_EQ (saved, again) << "two reads in a row give the same bytes";

        const auto tree = source.buildStateTree (true);
        EXPECT_EQ (tree.getType().toString(), "Fendril");
        EXPECT_EQ ((int) tree["filterType"], 8);
        // The argument of buildStateTree decides whether the tree carries a "session" child.
        EXPECT_TRUE (tree.getChildWithName ("session").isValid());
        EXPECT_FALSE (source.buildStateTree (false).getChildWithName ("session").isValid());
    }

    FendrilProcessor target;
    target.setStateInformation (saved.getData(), (int) saved.getSize());
    waitUntilIdle (target);

    EXPECT_FLOAT_EQ (target.getParam (1)->getRealValue(), 40.0f);
    EXPECT_FLOAT_EQ (target.getParam (2)->getRealValue(), 1234.0f);
    EXPECT_FLOAT_EQ (target.getParam (3)->getRealValue(), 1.7f);
    EXPECT_EQ (target.getFilterType(), 8);
    // The restored type number must also have reached the filter itself, where 8 is a band shelf.
    EXPECT_EQ (target.getFilterCopy().getType(), RbjType::bandShelf);
    EXPECT_FLOAT_EQ (target.audioNode.volume->getRealValue(), -9.0f);
    EXPECT_FALSE (target.isDirty());
}

TEST (HostState, HostileDataKeepsTheCurrentState)
{
    FendrilProcessor p;
    // A marker value: a blob that is even partly applied, or that resets the parameters, would
    // move it away from 555.
    p.getParam (2)->setRealValue (555.0f);

    juce::MemoryBlock good;
    p.getStateInformation (good);

    juce::MemoryBlock hugeCount;
    {
        juce::MemoryOutputStream out (hugeCount, false);
        out.writeString ("Fendril");
        out.writeCompressedInt (std::numeric_limits<int>::max());
    }

    juce::MemoryBlock deep;
    {
        juce::MemoryOutputStream out (deep, false);
        for (int i = 0; i < 100000; ++i)
        {
            out.writeString ("n");
            out.writeCompressedInt (0);
            out.writeCompressedInt (1);
        }
    }

    // 300000 bytes of elements that are opened and not closed. The text is plain ASCII, so
    // length() is also its byte count, which the length field needs.
    const auto deepXml = juce::String::repeatedString ("<a>", 100000);

    juce::Random random (42);
    juce::MemoryBlock noise (2048);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    // In the accented case the text up to the quote takes six bytes and the letter two, so a
    // length of 7 keeps only the letter's first byte. The blobs go one after another into the same
    // processor, so harm done by one would also show in the next.
    const juce::MemoryBlock blobs[] = {
        juce::MemoryBlock (good.getData(), good.getSize() / 3),
        hugeCount, deep, noise,
        legacyBlock (deepXml, deepXml.length()),
        legacyBlock ("<not xml", 8),
        legacyBlock (juce::String::fromUTF8 ("<a b=\"\xc3\xa9\"/>"), 7), // length ends inside a character
        legacyBlock (juce::String::fromUTF8 ("\xef\xbb\xbf"), 3),          // a byte order mark alone, at the end of the data
    };

    for (const auto& blob : blobs)
    {
        const auto start = juce::Time::getMillisecondCounter();
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        waitUntilIdle (p);
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 3000u);
        EXPECT_FLOAT_EQ (p.getParam (2)->getRealValue(), 555.0f);
    }
}

TEST (HostState, LegacyXmlLayoutTable)
{
    // A lengthField of -1 is not written as such: the loop replaces it with the XML's true byte
    // count. The other values go into the block unchanged.
    struct Case { const char* name; int lengthField; bool trailingGarbage; bool appliesMix; };
    const Case cases[] = {
        { "exact length", -1, false, true },
        { "length larger than the data is clipped", 100000, false, true },
        { "length 0 is read as binary", 0, false, false },
        { "negative length is read as binary", -5, false, false },
    };

    for (const auto& c : cases)
    {
        TestProcessor p;
        // Differs from the 25 in the XML, so the parameter shows whether the block was applied or
        // ignored.
        p.getParam (1)->setRealValue (100.0f);

        juce::ValueTree tree ("Test");
        juce::ValueTree mixState ("Mix");
        mixState.setProperty ("value", 25.0, nullptr);
        tree.appendChild (mixState, nullptr);
        const auto xml = tree.toXmlString();
        const auto length = c.lengthField == -1 ? (int) xml.getNumBytesAsUTF8() : c.lengthField;
        const auto block = legacyBlock (xml, length);

        p.setStateInformation (block.getData(), (int) block.getSize());
        // Checked before any waiting, because the value has to be in place when
        // setStateInformation returns. The second check makes sure that work finishing later
        // leaves it alone.
        EXPECT_FLOAT_EQ (p.getParam (1)->getRealValue(), c.appliesMix ? 25.0f : 100.0f) << c.name << ", at once";
        waitUntilIdle (p);
        EXPECT_FLOAT_EQ (p.getParam (1)->getRealValue(), c.appliesMix ? 25.0f : 100.0f) << c.name;
        // Expected in each case, also where the block is not applied: the flag tells that a
        // restore was handled, not that it changed anything.
        EXPECT_TRUE (p.stateRestored.load()) << c.name;
    }

    TestProcessor p;
    // Only the eight header bytes are passed, without the literal's own terminator. The length
    // field says 1 but no text follows, so the reader must not look past the header.
    const char eight[] = "VC2!\x01\0\0\0";
    p.setStateInformation (eight, 8);
    EXPECT_TRUE (p.stateRestored.load());
}

TEST (HostState, StatesWithoutChildrenOrSessionsFollowTheRules)
{
    TestProcessor p;
    p.setDirty (true);

    juce::ValueTree empty ("Test");
    p.applyStateTree (empty, true);
    waitUntilIdle (p);
    // Comparing trees with == asks whether both refer to the same node, so the childless tree
    // itself has become the state, although the dirty flag stays as it was.
    EXPECT_EQ (p.state, empty);
    EXPECT_TRUE (p.isDirty()) << "a state without children changes nothing";

    juce::ValueTree withSession ("Test");
    withSession.appendChild (juce::ValueTree ("session"), nullptr);
    withSession.appendChild (juce::ValueTree ("Mix"), nullptr);
    // With false as the second argument the "session" child is dropped from the state.
    p.applyStateTree (withSession, false);
    EXPECT_FALSE (p.state.getChildWithName ("session").isValid());
}

TEST (HostState, StateArrivingDuringTheSettingsJobKeepsTheSettings)
{
    // A stored settings file with a favourite and the live switch on.
    {
        TestProcessor writer;
        writer.loadSettingsOnce();
        waitUntilIdle (writer);
        writer.favourites.set (3, "Kept");
        writer.live.setRealValue (1.0f);
    }

    auto p = std::make_unique<TestProcessor>();
    // Has to be set before the job starts. The longer job leaves time for a state to arrive while
    // it runs.
    p->settingsJobMs = 200;
    p->loadSettingsOnce();
    // Waits up to about 200 ms for the job to be under way. A state sent earlier would not meet a
    // running job, and the test would prove nothing.
    for (int i = 0; i < 200 && ! p->settingsJobRunning.load(); ++i)
        juce::Thread::sleep (1);

    juce::MemoryBlock state;
    {
        TestProcessor other;
        other.getStateInformation (state);
    }

    p->setStateInformation (state.getData(), (int) state.getSize());
    waitUntilIdle (*p);

    EXPECT_EQ (p->favourites[3], "Kept") << "the settings job was not cut short";
    EXPECT_EQ (p->live.getRealValue(), 1.0f);

    // Closes this processor before the reader opens, so the reader sees whatever closing left in
    // the stored settings.
    p.reset();
    TestProcessor reader;
    reader.loadSettingsOnce();
    waitUntilIdle (reader);
    EXPECT_EQ (reader.favourites[3], "Kept") << "nothing overwrote the stored settings at close";
}

TEST (HostState, SaveRequestedDuringAJobIsCarriedOutAfterIt)
{
    TestProcessor p;
    // The preset's file name follows from this property, hence User/Queued.fx below.
    p.meta.setProperty ("name", "Queued", nullptr);
    p.settingsJobMs = 150;
    p.loadSettingsOnce();
    for (int i = 0; i < 200 && ! p.settingsJobRunning.load(); ++i)
        juce::Thread::sleep (1);

    p.saveBroadcaster.sendChangeMessage();
    // The first wait lets the settings job end, the pumping delivers messages still queued for
    // this thread, and the second wait covers a save that starts from them.
    waitUntilIdle (p);
    pumpMessages (100);
    waitUntilIdle (p);

    EXPECT_TRUE (p.getPluginPresetFolder().getChildFile ("User/Queued.fx").existsAsFile());
}

TEST (HostState, StateFromABackgroundThreadWhileTheEditorOpens)
{
    FendrilProcessor source;
    source.getParam (2)->setRealValue (2000.0f);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    FendrilProcessor p;
    // Atomic because the host thread sets it while this thread polls it.
    std::atomic<bool> hostDone { false };
    std::thread host ([&]
    {
        for (int i = 0; i < 20; ++i)
            p.setStateInformation (state.getData(), (int) state.getSize());
        hostDone = true;
    });

    for (int i = 0; i < 5; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
        pumpMessages (5);
    }

    // The host thread swaps the trees while the message thread is held, so the
    // message loop keeps running until it is done.
    while (! hostDone.load())
        pumpMessages (5);
    host.join();
    waitUntilIdle (p);
    EXPECT_FLOAT_EQ (p.getParam (2)->getRealValue(), 2000.0f);
}

TEST (HostState, HostedRoundTripThroughTheBundle)
{
    juce::MemoryBlock saved;
    {
        HostHarness host;
        ASSERT_TRUE (host.isLoaded()) << host.getError();
        auto& params = host.plugin().getParameters();
        params[1]->setValueNotifyingHost (0.3f);
        params[3]->setValueNotifyingHost (0.8f);
        saved = host.getState();
        EXPECT_EQ (saved, host.getState());
    }

    HostHarness restored;
    ASSERT_TRUE (restored.isLoaded()) << restored.getError();
    restored.setState (saved);

    const auto& params = restored.plugin().getParameters();
    // Gives the value up to about three seconds to arrive and stops early once it is within
    // tolerance. Only parameter 1 is polled; parameter 3 is expected to be there by then.
    for (int i = 0; i < 300 && std::abs (params[1]->getValue() - 0.3f) > 1e-4f; ++i)
        pumpMessages (10);

    EXPECT_NEAR (params[1]->getValue(), 0.3f, 1e-4f);
    EXPECT_NEAR (params[3]->getValue(), 0.8f, 1e-4f);
}

// The random sequence is fixed by its seed, but the number of rounds is not: it ends at 3000 or
// after about four seconds. No result is checked, so getting to the end is the pass condition.
TEST (HostState, SeededFuzzOfStatesAndPresetFilesNeverCrashes)
{
    TestProcessor p;
    juce::MemoryBlock good;
    p.getStateInformation (good);

    const auto presetFile = juce::File::createTempFile (".fx");
    p.meta.setProperty ("name", "Fuzz", nullptr);
    p.savePresetFile();
    const auto goodPreset = p.getPresetFile ("Fuzz").loadFileAsString();

    juce::Random random (2024);
    const auto deadline = juce::Time::getMillisecondCounter() + 4000;

    for (int round = 0; round < 3000 && juce::Time::getMillisecondCounter() < deadline; ++round)
    {
        juce::MemoryBlock state (good);
        // Overwrites one to six bytes, since --i runs the body exactly as often as the starting
        // value says.
        for (int i = 1 + random.nextInt (6); --i >= 0;)
            state[(size_t) random.nextInt ((int) state.getSize())] = (char) random.nextInt (256);
        // In about half the rounds the block is also cut to a length from 1 to its present size,
        // never to 0.
        if (random.nextBool())
            state.setSize ((size_t) random.nextInt ((int) state.getSize()) + 1);
        p.setStateFromData (state.getData(), (int) state.getSize(), true);

        auto text = goodPreset;
        const auto at = random.nextInt (text.length());
        // Replaces one character with one from code 32 to 121, so the text keeps its length.
        text = text.substring (0, at) + juce::String::charToString ((juce::juce_wchar) (32 + random.nextInt (90))) + text.substring (at + 1);
        presetFile.replaceWithText (text);
        juce::ignoreUnused (p.readPresetFile (presetFile));
    }

    // Delivers messages the rounds left behind while the processor still exists.
    pumpMessages (50);
    presetFile.deleteFile();
}

namespace
{
    constexpr int numProductParams = 8;

    /** A state's tree with the clean flag taken out everywhere: restoring
        marks a state clean, whatever it said. */
    juce::ValueTree withoutDirtyFlags (const juce::MemoryBlock& data)
    {
        auto tree = juce::ValueTree::readFromData (data.getData(), data.getSize());
        // The function refers to itself, so it has to be a named std::function captured by
        // reference. A ValueTree passed by value still shares its node, so removing the property
        // here changes the tree that is returned.
        std::function<void (juce::ValueTree)> strip = [&] (juce::ValueTree t)
        {
            t.removeProperty ("dirty", nullptr);
            for (auto child : t)
                strip (child);
        };
        strip (tree);
        return tree;
    }

    /** The plug-in's own state inside what a VST3 host stores. */
    juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
    {
        // The wrapper's XML holds the component state as Base64 text. If the XML cannot be read or
        // has no IComponent element, the result stays empty.
        juce::MemoryBlock result;
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (const auto* component = xml->getChildByName ("IComponent"))
                result.fromBase64Encoding (component->getAllSubText());
        return result;
    }

    /** A random host value for a product parameter: switches are 0 or 1,
        whole-degree parameters land on a whole degree. */
    float randomHostValue (juce::Random& random, int index)
    {
        if (index == 0)
            return random.nextBool() ? 1.0f : 0.0f;
        // nextInt (361) gives 0 to 360, so both ends can occur: 90 becomes 0.25, which is 90
        // degrees.
        if (index == 7)
            return (float) random.nextInt (361) / 360.0f;
        return random.nextFloat();
    }

    /** Runs blocks through a processor on a thread of its own, as a host's
        audio thread does, until it goes. */
    class AudioThread
    {
    public:
        explicit AudioThread (std::function<void (juce::AudioBuffer<float>&, juce::MidiBuffer&)> processIn)
            : process (std::move (processIn)), thread ([this] { run(); })
        {
        }

        ~AudioThread()
        {
            // The flag comes first, or join would wait forever. A std::thread destroyed without
            // being joined ends the program.
            stop = true;
            thread.join();
        }

        /** Returns once two more blocks have gone through. */
        void waitForBlocks() const
        {
            // One block is not enough. With the count at 5, a block already running may have begun
            // before the caller's change and ends as 6; the one that ends as 7 surely began after
            // it.
            const auto target = blocks.load() + 2;
            while (blocks.load() < target)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

    private:
        std::function<void (juce::AudioBuffer<float>&, juce::MidiBuffer&)> process;
        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        // Declared last because members are initialised in this order: the new thread uses
        // process, stop and blocks at once.
        std::thread thread;

        void run()
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            while (! stop.load())
            {
                buffer.clear();
                process (buffer, midi);
                // Events the processor wrote into the buffer must not return as input to the next
                // block.
                midi.clear();
                ++blocks;
                // 256 samples last about 5.3 ms at 48 kHz, so with a pause this short blocks can
                // follow much faster than in real time and meet a restore more often.
                std::this_thread::sleep_for (std::chrono::microseconds (300));
            }
        }
    };

    // Reports a constant 120 bpm and running transport, so tempo-dependent code gets the same
    // answer in each block.
    struct FixedTempo : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setIsPlaying (true);
            return info;
        }
    };
}

TEST (HostState, RestoreOnAHostThreadIsInPlaceWhenTheCallReturns)
{
    // The host restores on a thread of its own while blocks run on another
    // and the message thread opens editors: every value, the filter type and
    // the LFO's generator are the state's as soon as the call returns, and a
    // state read right away is the one restored.
    FixedTempo tempo;
    // Declared after the tempo it points to and before the audio thread that uses it. Destruction
    // runs in reverse, so blocks stop before the processor goes and the play head goes last.
    FendrilProcessor p;
    p.setPlayHead (&tempo);
    p.prepareToPlay (48000.0, 256);

    std::atomic<bool> hostDone { false };
    // Needs no lock: only the host thread adds to it, and this thread reads it after join().
    juce::StringArray failures;

    AudioThread audio ([&p] (auto& buffer, auto& midi) { p.processBlock (buffer, midi); });

    FendrilProcessor source;

    std::thread host ([&]
    {
        juce::Random random (13);

        for (int round = 0; round < 50; ++round)
        {
            for (int i = 0; i < numProductParams; ++i)
                source.getParam (i)->setValueNotifyingHost (randomHostValue (random, i));
            source.setFilterType (1 + random.nextInt (FendrilProcessor::numTypes));

            juce::MemoryBlock saved;
            source.getStateInformation (saved);

            p.setStateInformation (saved.getData(), (int) saved.getSize());

            // No wait comes before these comparisons. A value that arrived later through the
            // message thread would be recorded as a failure.
            for (int i = 0; i < numProductParams; ++i)
                if (std::abs (p.getParam (i)->getValue() - source.getParam (i)->getValue()) > 1.0e-3f)
                    failures.add ("round " + juce::String (round) + ": parameter " + juce::String (i));

            if (p.getFilterType() != source.getFilterType())
                failures.add ("round " + juce::String (round) + ": filter type");

            if (p.getLfoProcessor().generator.skew.load() != source.getLfoProcessor().generator.skew.load())
                failures.add ("round " + juce::String (round) + ": LFO warp");

            // Reads the state back at once too, which catches a tree that lags behind the
            // parameters. Dirty flags are taken out because a restore clears them.
            juce::MemoryBlock again;
            p.getStateInformation (again);
            if (! withoutDirtyFlags (again).isEquivalentTo (withoutDirtyFlags (saved)))
                failures.add ("round " + juce::String (round) + ": state read back differs");
        }

        hostDone = true;
    });

    while (! hostDone.load())
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
        pumpMessages (5);
    }

    host.join();
    pumpMessages (50);
    EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString ("\n");
    EXPECT_FALSE (p.isDirty());
}

TEST (HostState, HostedRestoreIsReadBackAtOnceWhileBlocksRunOnAnAudioThread)
{
    // As a VST3 host does it: the host reads every parameter back right after
    // it set a state, without running its message loop, and must never be
    // told a value that is not the plug-in's afterwards.
    HostHarness host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    ASSERT_TRUE (host.prepare());

    auto& params = host.plugin().getParameters();
    ASSERT_GE (params.size(), numProductParams);

    AudioThread audio ([&host] (auto& buffer, auto& midi) { host.process (buffer, midi); });
    juce::Random random (28);

    for (int round = 0; round < 50; ++round)
    {
        std::array<float, numProductParams> set {}, restored {};
        for (int i = 0; i < numProductParams; ++i)
        {
            set[(size_t) i] = randomHostValue (random, i);
            params[i]->setValueNotifyingHost (set[(size_t) i]);
        }
        // Lets blocks run so that the values the host has just set can reach the plug-in before
        // its state is read.
        audio.waitForBlocks();

        const auto saved = host.getState();

        // What the plug-in holds: the host's values, but for "Freq" and the
        // whole-degree "Phase", whose own round trips are not exact.
        host.setState (saved);
        for (int i = 0; i < numProductParams; ++i)
        {
            // The first restore supplies the reference for the second, so the inexact parameters 2
            // and 7 are compared with what the plug-in really held and not with what the host
            // asked for.
            restored[(size_t) i] = params[i]->getValue();
            if (i != 2 && i != 7)
                ASSERT_NEAR (restored[(size_t) i], set[(size_t) i], 1.0e-3f) << "round " << round << ", parameter " << i;
        }

        // Moves the parameters to new values first; otherwise the second restore could do nothing
        // and still pass.
        for (int i = 0; i < numProductParams; ++i)
            params[i]->setValueNotifyingHost (randomHostValue (random, i));
        audio.waitForBlocks();

        host.setState (saved);

        // A failed ASSERT leaves the test here, and the destructor of audio still stops and joins
        // its thread before the host is destroyed.
        for (int i = 0; i < numProductParams; ++i)
            ASSERT_NEAR (params[i]->getValue(), restored[(size_t) i], 1.0e-3f) << "round " << round << ", parameter " << i;

        EXPECT_TRUE (withoutDirtyFlags (componentState (host.getState())).isEquivalentTo (withoutDirtyFlags (componentState (saved)))) << "round " << round;
    }

    // Nothing the plug-in tells the host later takes a restored value back.
    std::array<float, numProductParams> readBack {};
    for (int i = 0; i < numProductParams; ++i)
        readBack[(size_t) i] = params[i]->getValue();
    const auto last = host.getState();

    // Gives late notifications from the plug-in 300 ms to arrive, and the wait for blocks covers
    // changes that come with processing. Neither may alter the values just read.
    pumpMessages (300);
    audio.waitForBlocks();

    for (int i = 0; i < numProductParams; ++i)
        EXPECT_NEAR (params[i]->getValue(), readBack[(size_t) i], 1.0e-3f) << "parameter " << i;
    EXPECT_TRUE (withoutDirtyFlags (componentState (host.getState())).isEquivalentTo (withoutDirtyFlags (componentState (last))));
}
