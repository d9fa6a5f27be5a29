/*
 * The settings file carries state from one processor to the next. loadSettingsOnce() starts a job
 * that reads it, and it has been written by the time a processor is gone, so the tests change a
 * processor in an inner scope and then look at the file or load it into a second processor. The
 * last test lets a host's thread and the message thread work on the same processor at once.
 */
#include "core/Shared.h"
#include "support/HostHarness.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    void loadSettingsOf (TestProcessor& p)
    {
        p.loadSettingsOnce();
        // The load finishes asynchronously and needs the message loop, so callers go on to read or
        // change values only after the processor is idle.
        pumpMessagesUntil ([&p] { return ! p.isBusy(); }, 20000);
    }
}

TEST (SettingsFile, RoundTripOfFavouritesLiveArmAndParameterFlags)
{
    midiMapsFolder.deleteRecursively();
    {
        TestProcessor p;
        loadSettingsOf (p);
        // The empty entry sits in the middle on purpose: if it were dropped on saving, "Fav 9"
        // would come back at index 8.
        for (int i = 0; i < 10; ++i)
            p.favourites.set (i, i == 3 ? juce::String() : "Fav " + juce::String (i));
        p.armToRec = true;
        p.setLiveMode (true);
        p.getParam (1)->inverted = true;
    }

    const auto file = midiMapsFolder.getChildFile ("Test");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (midiMapsFolder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "no temporary file left";

    TestProcessor p;
    loadSettingsOf (p);
    EXPECT_EQ (p.favourites[0], "Fav 0");
    EXPECT_EQ (p.favourites[3], "");
    EXPECT_EQ (p.favourites[9], "Fav 9");
    EXPECT_TRUE (p.armToRec);
    EXPECT_EQ (p.live.getRealValue(), 1.0f);
    // Live mode is restored in two places, the live parameter's value and the learn mode of this
    // one.
    EXPECT_EQ (p.intPlugEnabled.learnMode.load(), (int) MidiParam::momentaryMode);
    EXPECT_TRUE (p.getParam (1)->inverted);
    EXPECT_EQ (p.settings["pluginName"].toString(), "Test");
}

TEST (SettingsFile, AFolderInThePlaceOfTheFileIsReplacedAndDamagedFilesGiveDefaults)
{
    midiMapsFolder.deleteRecursively();
    // The folder is not empty, so a plain delete would fail and it has to be removed with its
    // content.
    midiMapsFolder.getChildFile ("Test/inner").createDirectory();
    {
        TestProcessor p;
        loadSettingsOf (p);
        p.favourites.set (0, "One");
    }
    EXPECT_TRUE (midiMapsFolder.getChildFile ("Test").existsAsFile());

    midiMapsFolder.getChildFile ("Test").replaceWithText ("not a tree at all");
    TestProcessor p;
    loadSettingsOf (p);
    EXPECT_EQ (p.favourites[0], "");
    // Text that cannot be read still leaves a usable tree of the right type.
    EXPECT_EQ (p.settings.getType().toString(), "settings");
}

TEST (SettingsFile, EmbeddedProcessorsNeverTouchTheFile)
{
    midiMapsFolder.deleteRecursively();
    {
        // The false makes this an embedded processor. It gets a change worth saving, so a missing
        // file shows that saving was skipped.
        TestProcessor embedded (false);
        embedded.loadSettingsOnce();
        embedded.favourites.add ("x");
    }
    EXPECT_FALSE (midiMapsFolder.getChildFile ("Test").exists());
}

TEST (SettingsFile, TreesReadOnOtherThreadsReachTheMessageThread)
{
    // The settings job reads the settings, the stored MIDI maps and the
    // parameters' states on its own thread, and the host restores states and
    // asks for the settings on its thread, while the message thread uses and
    // writes those trees: each tree is handed over, never shared.
    midiMapsFolder.deleteRecursively();
    {
        TestProcessor writer;
        loadSettingsOf (writer);
        pumpMessages (30);
        // Leaves a stored mapping for parameter 1 in the file, which the processor under test must
        // pick up at the end.
        writer.getParam (1)->addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 20, 64)));
    }

    juce::MemoryBlock state;
    {
        TestProcessor other;
        other.getParam (1)->setRealValue (30.0f);
        other.getStateInformation (state);
    }

    TestProcessor p;
    p.settingsJobMs = 60;
    auto* param = p.getParam (1);
    std::atomic<bool> hostDone { false };

    std::thread host ([&]
    {
        for (int i = 0; i < 50; ++i)
        {
            p.loadSettingsOnce(); // as a product's preparation asks, on the host's thread
            p.setStateInformation (state.getData(), (int) state.getSize());
        }
        hostDone = true;
    });

    // The flag is tested first: once the host is done it starts no further work, so an idle
    // processor after that stays idle.
    while (! hostDone.load() || p.isBusy())
    {
        param->setValueNormalised (0.5f, true, 0.0);
        // Reads the trees on the message thread during each turn, while the other threads prepare
        // theirs, so that a tree in use by both would be touched from two threads.
        juce::ignoreUnused (p.settings.getNumProperties(), param->mapTree.getNumChildren(), param->paramState["value"]);
        pumpMessages (2);
    }
    host.join();
    pumpMessages (30);

    EXPECT_EQ (p.settings["pluginName"].toString(), "Test");
    // The mapping can only come from the writer's file, since this processor never added one.
    EXPECT_TRUE (param->hasMappings());
    EXPECT_TRUE (param->mapTree.isAChildOf (p.settings)) << "new mappings are stored with the settings";
    EXPECT_TRUE (param->paramState.hasProperty ("value"));
}
