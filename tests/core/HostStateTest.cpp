#include "dsp/FendrilProcessor.h"
#include "support/HostHarness.h"
#include "support/TestProcessor.h"
#include "support/WaitUntilIdle.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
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
    EXPECT_EQ (target.getFilterCopy().getType(), RbjType::bandShelf);
    EXPECT_FLOAT_EQ (target.audioNode.volume->getRealValue(), -9.0f);
    EXPECT_FALSE (target.isDirty());
}

TEST (HostState, HostileDataKeepsTheCurrentState)
{
    FendrilProcessor p;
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

    const auto deepXml = juce::String::repeatedString ("<a>", 100000);

    juce::Random random (42);
    juce::MemoryBlock noise (2048);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    const juce::MemoryBlock blobs[] = {
        juce::MemoryBlock (good.getData(), good.getSize() / 3),
        hugeCount, deep, noise,
        legacyBlock (deepXml, deepXml.length()),
        legacyBlock ("<not xml", 8),
        legacyBlock (juce::String::fromUTF8 ("<a b=\"\xc3\xa9\"/>"), 7), // length ends inside a character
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
        p.getParam (1)->setRealValue (100.0f);

        juce::ValueTree tree ("Test");
        juce::ValueTree mixState ("Mix");
        mixState.setProperty ("value", 25.0, nullptr);
        tree.appendChild (mixState, nullptr);
        const auto xml = tree.toXmlString();
        const auto length = c.lengthField == -1 ? (int) xml.getNumBytesAsUTF8() : c.lengthField;
        const auto block = legacyBlock (xml, length);

        p.setStateInformation (block.getData(), (int) block.getSize());
        waitUntilIdle (p);
        EXPECT_FLOAT_EQ (p.getParam (1)->getRealValue(), c.appliesMix ? 25.0f : 100.0f) << c.name;
        EXPECT_TRUE (p.stateRestored.load()) << c.name;
    }

    TestProcessor p;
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
    EXPECT_EQ (p.state, empty);
    EXPECT_TRUE (p.isDirty()) << "a state without children changes nothing";

    juce::ValueTree withSession ("Test");
    withSession.appendChild (juce::ValueTree ("session"), nullptr);
    withSession.appendChild (juce::ValueTree ("Mix"), nullptr);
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
    p->settingsJobMs = 200;
    p->loadSettingsOnce();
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

    p.reset();
    TestProcessor reader;
    reader.loadSettingsOnce();
    waitUntilIdle (reader);
    EXPECT_EQ (reader.favourites[3], "Kept") << "nothing overwrote the stored settings at close";
}

TEST (HostState, SaveRequestedDuringAJobIsCarriedOutAfterIt)
{
    TestProcessor p;
    p.meta.setProperty ("name", "Queued", nullptr);
    p.settingsJobMs = 150;
    p.loadSettingsOnce();
    for (int i = 0; i < 200 && ! p.settingsJobRunning.load(); ++i)
        juce::Thread::sleep (1);

    p.saveBroadcaster.sendChangeMessage();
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
    for (int i = 0; i < 300 && std::abs (params[1]->getValue() - 0.3f) > 1e-4f; ++i)
        pumpMessages (10);

    EXPECT_NEAR (params[1]->getValue(), 0.3f, 1e-4f);
    EXPECT_NEAR (params[3]->getValue(), 0.8f, 1e-4f);
}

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
        for (int i = 1 + random.nextInt (6); --i >= 0;)
            state[(size_t) random.nextInt ((int) state.getSize())] = (char) random.nextInt (256);
        if (random.nextBool())
            state.setSize ((size_t) random.nextInt ((int) state.getSize()) + 1);
        p.setStateFromData (state.getData(), (int) state.getSize(), true);

        auto text = goodPreset;
        const auto at = random.nextInt (text.length());
        text = text.substring (0, at) + juce::String::charToString ((juce::juce_wchar) (32 + random.nextInt (90))) + text.substring (at + 1);
        presetFile.replaceWithText (text);
        juce::ignoreUnused (p.readPresetFile (presetFile));
    }

    pumpMessages (50);
    presetFile.deleteFile();
}
