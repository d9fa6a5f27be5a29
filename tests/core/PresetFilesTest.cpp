/*
 * Exercises preset files from saving to loading, with look-up by name, stepping, merging of
 * catalogue records and saves in the background. The usual path is to set a name in the
 * processor's metadata, save, and load by name; a load finishes while messages are pumped, so
 * waitUntilIdle has to come before the parameters are read. The metadata also says which preset is
 * current, which is why tests replace it with an empty tree before they load or step. A background
 * save hands its outcome to a callback on the message thread, and registerPresetFile then brings
 * it into the list.
 */
#include "content/PresetSearcher.h"
#include "core/PresetFile.h"
#include "core/PresetNames.h"
#include "core/Shared.h"
#include "dsp/FendrilProcessor.h"
#include "platform/BackgroundJobs.h"
#include "support/HostHarness.h"
#include "support/HostValueTable.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

namespace
{
    class PresetFiles : public ::testing::Test
    {
    protected:
        // The folder is one place on disk for all processors, so it is cleared on both sides of a
        // test: before it, in case an earlier run was cut short, and after it, so that no presets
        // stay behind.
        void SetUp() override { presetsFolder.deleteRecursively(); }
        void TearDown() override { presetsFolder.deleteRecursively(); }

        static void waitUntilIdle (InternalPlugin& p)
        {
            // Gives up after 400 rounds without failing, so a load that never ends shows only in
            // the caller's next expectation.
            for (int i = 0; i < 400 && p.isBusy(); ++i)
                pumpMessages (5);
            // Messages handled here may start further work, so the busy flag is waited for a
            // second time.
            pumpMessages (40);
            for (int i = 0; i < 400 && p.isBusy(); ++i)
                pumpMessages (5);
        }

        /** Saves the processor's current state as a preset of that name. */
        static juce::File save (TestProcessor& p, const juce::String& name, float mixPercent)
        {
            // The name has to be in the metadata before the save, which reads it from there. It
            // also makes this preset the current one, so loading it by name straight afterwards
            // would do nothing.
            p.meta.setProperty ("name", name, nullptr);
            p.getParam (1)->setRealValue (mixPercent);
            p.savePresetFile();
            // Returns what a look-up by name finds, so each use of this helper tests that look-up
            // too.
            return p.getPresetFile (name);
        }
    };
}

TEST_F (PresetFiles, FileFormat)
{
    TestProcessor p;
    // Set against the alphabet on purpose: if the attributes were sorted, alpha would come before
    // zeta and the order check below would fail.
    p.meta.setProperty ("zeta", "first", nullptr);
    p.meta.setProperty ("alpha", "second", nullptr);
    const auto file = save (p, "Format", 30.0f);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory().getFileName(), "User");

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Preset "));
    EXPECT_TRUE (text.endsWith ("\r\n"));
    // With every CR LF pair taken out, a remaining LF would be a line ending without its CR.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    // Attributes keep the metadata's order, then "state".
    const auto zeta = text.indexOf ("zeta="), alpha = text.indexOf ("alpha="), state = text.indexOf ("state=");
    EXPECT_LT (zeta, alpha);
    EXPECT_LT (alpha, state);
    EXPECT_TRUE (text.contains ("product_version=\"8.28\""));
    EXPECT_TRUE (text.contains ("<asset/>"));

    const auto tree = PresetFile::read (file);
    const auto hex = tree["state"].toString();
    // The state is written as pairs of hex digits with a space between them, in lower case, and
    // there are at least three bytes of it.
    EXPECT_TRUE (hex.matchesWildcard ("?? ?? ?? *", true));
    EXPECT_EQ (hex, hex.toLowerCase());
    EXPECT_EQ (tree["preset_name"].toString(), "Format");
}

TEST_F (PresetFiles, LoadByNameRestoresTheStateAndIgnoresRepeats)
{
    TestProcessor p;
    save (p, "Soft", 20.0f);
    // Saved last, so the parameter stands at 90 and "Hard" is current; loading "Soft" has to bring
    // back 20.
    save (p, "Hard", 90.0f);
    p.getPresetList();

    EXPECT_TRUE (p.loadPresetByName ("Soft"));
    waitUntilIdle (p);
    EXPECT_FLOAT_EQ (p.getParam (1)->getRealValue(), 20.0f);
    EXPECT_EQ (p.getCurrentPresetName(), "Soft");

    EXPECT_FALSE (p.loadPresetByName ("Soft")) << "the current preset is not loaded again";
    // A value that differs from the file's 20 serves as a witness: a second load would overwrite
    // the 55.
    p.getParam (1)->setRealValue (55.0f);
    EXPECT_FALSE (p.loadPresetByName ("Soft"));
    EXPECT_FLOAT_EQ (p.getParam (1)->getRealValue(), 55.0f);
}

TEST_F (PresetFiles, TheNewestOfTwoSameNamedFilesWins)
{
    TestProcessor p;
    const auto first = save (p, "Twin", 10.0f);
    const auto older = p.getPluginPresetFolder().getChildFile ("Old/Twin.fx");
    older.getParentDirectory().createDirectory();
    first.copyFileTo (older);
    // The copy holds 10 percent and is dated an hour back. The next save rewrites the file in
    // "User" with 70, so the value loaded at the end tells which of the two files was taken.
    older.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));
    save (p, "Twin", 70.0f);

    // Asked for in lower case, the look-up still finds "Twin", and finds the newer path, not the
    // copy in "Old".
    EXPECT_EQ (p.getPresetFile ("twin"), first);
    // "Twin" is the current preset after the save, and a load of the current preset is ignored, so
    // the metadata is emptied first.
    p.meta = juce::ValueTree ("meta");
    p.loadPresetByName ("Twin");
    waitUntilIdle (p);
    EXPECT_FLOAT_EQ (p.getParam (1)->getRealValue(), 70.0f);
}

TEST_F (PresetFiles, SteppingWrapsAround)
{
    TestProcessor p;
    // Ignoring case, "_" comes after the letters: steps follow the list's order.
    for (const auto* name : { "b", "A", "c", "a_b", "Aa" })
        save (p, name, 50.0f);

    // The last save left "Aa" as the current preset. With no current name, the first step forward
    // loads the first entry.
    p.meta = juce::ValueTree ("meta");
    // The order is that of upper-case letters: "A" is 65 and "_" is 95, so "Aa" comes before
    // "a_b". A comparison in lower case, where "a" is 97, would swap the two.
    EXPECT_EQ (p.getPresetList(), juce::StringArray ({ "A", "Aa", "a_b", "b", "c" }));

    struct Step { bool next; const char* expected; };
    // Five steps forward reach "c", the sixth wraps to "A", and the first step back from there
    // wraps to "c" again.
    const Step steps[] = { { true, "A" }, { true, "Aa" }, { true, "a_b" }, { true, "b" }, { true, "c" },
                           { true, "A" }, { false, "c" }, { false, "b" }, { false, "a_b" } };

    for (const auto& s : steps)
    {
        if (s.next)
            p.nextPreset();
        else
            p.previousPreset();
        // A step starts from the current preset's name, so the load before it has to be finished.
        waitUntilIdle (p);
        EXPECT_EQ (p.getCurrentPresetName(), s.expected);
    }

    TestProcessor notInList;
    notInList.getPresetList();
    notInList.previousPreset(); // not in the list: previous loads the entry at n - 2
    waitUntilIdle (notInList);
    // This is as if a missing name had index -1: one step back gives -2, which wraps in a list of
    // five to index 3, "b".
    EXPECT_EQ (notInList.getCurrentPresetName(), "b");

    TestProcessor empty;
    empty.nextPreset(); // an empty list does nothing
}

// A refresh adds the names on disk to the list: each name once whatever its
// letter case, the list's spelling kept, the whole in the order of a
// comparison ignoring case.
TEST_F (PresetFiles, ARefreshAddsTheNamesOnDiskToTheListInOrder)
{
    TestProcessor p;
    const auto folder = p.getPluginPresetFolder();
    for (const auto* path : { "Core/ALPHA.fx", "Core/beta.fx", "User/Zed.fx", "User/delta.fx", "Deep/In/Mid.fx", "Loose.fx" })
    {
        folder.getChildFile (path).getParentDirectory().createDirectory();
        // The content is no preset at all, so the list can come only from the file names, at
        // whatever depth they lie.
        folder.getChildFile (path).replaceWithText ("x");
    }

    struct Case { juce::StringArray before, after; };
    // In the second case the list's "alpha" and "zed" win over "ALPHA" and "Zed" on disk, and
    // "Gamma", which has no file, stays: a refresh adds names but drops none.
    const Case cases[] = {
        { {}, { "ALPHA", "beta", "delta", "Loose", "Mid", "Zed" } },
        { { "alpha", "Gamma", "zed" }, { "alpha", "beta", "delta", "Gamma", "Loose", "Mid", "zed" } },
        { { "Beta", "Omega" }, { "ALPHA", "Beta", "delta", "Loose", "Mid", "Omega", "Zed" } },
    };
    for (const auto& c : cases)
    {
        p.presetList = c.before;
        p.refreshPresets (true);
        EXPECT_EQ (p.presetList, c.after) << c.before.joinIntoString (",");
    }
}

TEST_F (PresetFiles, SteppingPassesOverPresetsThatAreGoneOrDoNotLoad)
{
    struct Case { const char* what; bool deleteFile; bool sync; };
    const Case cases[] = { { "deleted, not yet synced", true, false },
                           { "deleted and synced", true, true },
                           { "damaged", false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The fixture clears the folder only once per test, so each case has to clear it again to
        // start with just A, B and C.
        presetsFolder.deleteRecursively();
        TestProcessor p;
        for (const auto* name : { "A", "B", "C" })
            save (p, name, 50.0f);
        p.meta = juce::ValueTree ("meta");
        p.nextPreset();
        waitUntilIdle (p);
        ASSERT_EQ (p.getCurrentPresetName(), "A");

        // Looked up while the file still exists, since a name without a file gives no path.
        const auto b = p.getPresetFile ("B");
        if (c.deleteFile)
            b.deleteFile();
        else
            b.replaceWithText ("<Preset name=\"B\" state=\"\"/>");

        if (c.sync)
        {
            // Handing the processor its own tree again changes no record; it is done so that the
            // list is brought in line with the disk and loses "B".
            p.setPresets (p.presets);
            EXPECT_EQ (p.getPresetList(), juce::StringArray ({ "A", "C" }));
        }

        // From "A" the step passes over "B" to "C", wraps to "A", and passes over "B" once more.
        for (const auto* expected : { "C", "A", "C" })
        {
            p.nextPreset();
            waitUntilIdle (p);
            EXPECT_EQ (p.getCurrentPresetName(), expected);
        }

        // Passing over works backwards as well: from "C" the step skips "B" and loads "A".
        p.previousPreset();
        waitUntilIdle (p);
        EXPECT_EQ (p.getCurrentPresetName(), "A");
    }
}

TEST_F (PresetFiles, DeveloperAccountsSaveIntoCoreOrTheirPack)
{
    userSupportFolder.getChildFile ("config.json").replaceWithText (R"({ "crashHandler": false, "developerAccounts": [ "dev@brevilon.example" ] })");
    {
        // The inner scope ends the processor before the configuration is put back.
        TestProcessor p;
        p.getSharedData().userData.setProperty ("email", "dev@brevilon.example", nullptr);
        // No pack is set yet, so a developer's preset goes into "Core"; the same save without a
        // developer account goes into "User", as the format test shows.
        EXPECT_EQ (save (p, "Dev", 40.0f).getParentDirectory().getFileName(), "Core");

        p.meta.setProperty ("pack", "Bass", nullptr);
        EXPECT_EQ (save (p, "Dev2", 40.0f).getParentDirectory().getFileName(), "Bass");
        // User data is kept in a file beyond the processor's life and this fixture does not clear
        // it, so the address is removed here lest later tests save as a developer.
        p.getSharedData().userData.removeProperty ("email", nullptr);
    }
    // The fixture clears only presets, so the test has to restore the configuration itself.
    userSupportFolder.getChildFile ("config.json").replaceWithText (R"({ "crashHandler": false })");
}

TEST (PresetNames, ListOrderIgnoresCaseAndKeepsEachNameOnce)
{
    struct Case { juce::StringArray names, expected; };
    // Of names that differ only in case the first spelling stays: "Pad" comes before "PAD" and
    // "bass" before "Bass". Empty names are dropped.
    const Case cases[] {
        { { "b", "A", "", "c" }, { "A", "b", "c" } },
        { { "Pad", "bass", "PAD", "Bass" }, { "bass", "Pad" } },
        { { "Alpha", "beta", "Gamma" }, { "Alpha", "beta", "Gamma" } },
        { {}, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetNames::inListOrder (c.names), c.expected) << c.names.joinIntoString (",");
}

TEST_F (PresetFiles, HostileNamesNeverLeaveThePresetsFolder)
{
    // Covers steps to a parent folder, both kinds of separator, wildcards, a leading "~", a line
    // break, an absolute path and the empty name.
    const juce::StringArray hostile { "../escape", "..", "a/b", "a\\b", "*", "?x", "~root", "with\nnewline", "", "/abs" };

    for (const auto& name : hostile)
        EXPECT_FALSE (PresetNames::isSafe (name)) << name;
    EXPECT_TRUE (PresetNames::isSafe ("Bass Line 2 (soft)"));

    TestProcessor p;
    // With one real file in place, a look-up that took "*" as a pattern would find something, so
    // the empty result below means more than an empty folder.
    save (p, "Real", 50.0f);

    for (const auto& name : hostile)
    {
        p.meta = juce::ValueTree ("meta");
        p.meta.setProperty ("name", name, nullptr);
        p.savePresetFile();
        EXPECT_EQ (p.getPresetFile (name), juce::File()) << name;
    }

    p.meta = juce::ValueTree ("meta");
    p.meta.setProperty ("name", "Real", nullptr);
    // Here the name is fine and only the pack leads out of the folder, so a check of names alone
    // would not be enough.
    p.meta.setProperty ("pack", "../../outside", nullptr);
    p.savePresetFile();
    EXPECT_FALSE (presetsFolder.getParentDirectory().getChildFile ("outside").exists());

    // Everything written stays below the plug-in's preset folder.
    for (const auto& entry : juce::RangedDirectoryIterator (userSupportFolder, true, "*.fx"))
        EXPECT_TRUE (entry.getFile().isAChildOf (p.getPluginPresetFolder())) << entry.getFile().getFullPathName();
}

TEST_F (PresetFiles, DamagedPresetFilesLoadNothing)
{
    TestProcessor p;
    const auto folder = p.getPluginPresetFolder().getChildFile ("User");
    folder.createDirectory();

    folder.getChildFile ("Empty.fx").replaceWithText ("");
    folder.getChildFile ("NoAttributes.fx").replaceWithText ("<Preset/>");
    folder.getChildFile ("BadHex.fx").replaceWithText ("<Preset name=\"BadHex\" state=\"zz\"/>");
    // Fifty thousand nested elements, none of them closed: the text is both very deep and
    // malformed, and the load has to end in a plain refusal.
    folder.getChildFile ("Deep.fx").replaceWithText ("<Preset a=\"1\">" + juce::String::repeatedString ("<a>", 50000) + "</Preset>");

    // A value no preset here has set; it has to survive each failed load.
    p.getParam (1)->setRealValue (33.0f);
    for (const auto* name : { "Empty", "NoAttributes", "BadHex", "Deep", "Missing" })
    {
        EXPECT_FALSE (p.loadPresetByName (name)) << name;
        // The refusal is returned at once, but messages are still pumped so that a change arriving
        // late would be caught too.
        waitUntilIdle (p);
        EXPECT_FLOAT_EQ (p.getParam (1)->getRealValue(), 33.0f) << name;
    }
}

TEST_F (PresetFiles, CatalogueMergeRules)
{
    TestProcessor p;
    // A ValueTree is a handle to shared data, so what the processor merges into this entry later
    // can be read through the same variable.
    auto entry = p.getPresetEntry ("Lead");
    entry.setProperty ("id", 7, nullptr);
    entry.setProperty ("owned", true, nullptr);
    entry.setProperty ("product_version", 8.28, nullptr);

    // Builds a record that fits the entry by name, product and id, so that each check below can
    // vary one thing at a time.
    const auto record = [] (int id, double version, bool owned)
    {
        juce::ValueTree r ("Preset");
        r.setProperty ("name", "Lead", nullptr);
        r.setProperty ("product_name", "Test", nullptr);
        r.setProperty ("id", id, nullptr);
        r.setProperty ("product_version", version, nullptr);
        r.setProperty ("owned", owned, nullptr);
        r.setProperty ("colour", "red", nullptr);
        r.setProperty ("group", "dropped", nullptr);
        return r;
    };

    // Version 8.0 is below the entry's 8.28, so the whole record is passed over, "colour"
    // included.
    p.copyPresetMetadata (record (7, 8.0, false));
    EXPECT_FALSE (entry.hasProperty ("colour")) << "an older record changes nothing";

    // An equal version is enough to merge. The record says it is not owned, yet the entry's true
    // stays, and "group" is not taken over.
    p.copyPresetMetadata (record (7, 8.28, false));
    EXPECT_EQ (entry["colour"].toString(), "red");
    EXPECT_TRUE ((bool) entry["owned"]) << "owned is never cleared";
    EXPECT_FALSE (entry.hasProperty ("group"));

    // Id and version would allow the merge, so the product name alone decides here.
    auto other = record (7, 8.28, true);
    other.setProperty ("product_name", "Another", nullptr);
    other.setProperty ("colour", "blue", nullptr);
    p.copyPresetMetadata (other);
    EXPECT_EQ (entry["colour"].toString(), "red") << "records of other products are ignored";

    // The version is newer and the properties are the same as a preset's, so only the tree's type
    // can be the reason for turning it down.
    auto asset = record (7, 9.0, true);
    auto assetRecord = juce::ValueTree ("asset");
    assetRecord.copyPropertiesFrom (asset, nullptr);
    assetRecord.setProperty ("colour", "green", nullptr);
    p.copyPresetMetadata (assetRecord);
    EXPECT_EQ (entry["colour"].toString(), "red") << "asset records are never merged";

    auto fresh = p.getPresetEntry ("Fresh");
    fresh.setProperty ("id", -1, nullptr);
    auto freshRecord = record (12, 8.28, false);
    freshRecord.setProperty ("name", "Fresh", nullptr);
    p.copyPresetMetadata (freshRecord);
    // The record brings id 12, but an entry whose id is -1 keeps it through the merge.
    EXPECT_EQ ((int) fresh["id"], -1);
}

TEST_F (PresetFiles, EveryPresetParameterReadsBackWhatTheHostSet)
{
    FendrilProcessor p;
    // Finds a parameter by its shown name and gives null for an unknown one; the first loop
    // asserts on that, so the later loops can use the result directly.
    const auto param = [&p] (const juce::String& name) -> MidiParam*
    {
        for (int i = 0; i < p.getNumParams(); ++i)
            if (p.getParam (i)->getName (100) == name)
                return p.getParam (i);
        return nullptr;
    };

    for (int round = 0; round < hostValueRounds(); ++round)
    {
        juce::StringArray shown;
        for (const auto& column : hostValueTable())
        {
            auto* target = param (column.name);
            ASSERT_NE (target, nullptr) << column.name;
            target->setValue (column.at (round));
            // Filled in the table's order, because the check after loading pairs shown[i] with
            // column i.
            shown.add (target->getText (target->getValue(), 100) + " " + target->getCurrentValueAsText());
        }

        const auto name = "Round " + juce::String (round);
        p.meta.setProperty ("name", name, nullptr);
        p.savePresetFile();

        // Another preset with other values becomes the current one.
        for (const auto& column : hostValueTable())
            param (column.name)->setValue (column.at (round + 1));
        // Saving under a second name makes that preset current, so the load below is not ignored,
        // and the values of round + 1 make sure it has something to change back.
        p.meta.setProperty ("name", "Other " + juce::String (round), nullptr);
        p.savePresetFile();

        p.getPresetList();
        ASSERT_TRUE (p.loadPresetByName (name));
        waitUntilIdle (p);
        // The LFO processor has a busy state of its own, so waiting for the main one does not
        // cover it.
        waitUntilIdle (p.getLfoProcessor());

        for (size_t i = 0; i < hostValueTable().size(); ++i)
        {
            const auto& column = hostValueTable()[i];
            auto* target = param (column.name);
            if (target->stateKind != 0)
                continue; // a settings parameter: presets do not carry it

            EXPECT_NEAR (target->getValue(), column.at (round), 1.0e-6f) << column.name << " round " << round;
            EXPECT_EQ (target->getText (target->getValue(), 100) + " " + target->getCurrentValueAsText(), shown[(int) i])
                << column.name << " round " << round;
        }
    }
}

TEST_F (PresetFiles, PresetsHandedOverFromAnotherThreadArriveOnTheMessageThread)
{
    TestProcessor p;
    // Copies the handle, not the content, and == on trees compares which data they refer to. The
    // checks below therefore tell whether the tree was exchanged, not whether it looks alike.
    const auto before = p.presets;

    juce::ValueTree handed ("Presets");
    handed.appendChild (juce::ValueTree ("Preset").setProperty ("name", "From the searcher", nullptr), nullptr);

    std::thread worker ([&p, handed] { p.setPresets (handed); });
    // Meanwhile the message thread keeps reading its tree.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ (p.presets, before);
    worker.join();

    // The worker has finished by now, but no message has been handled since, so the processor must
    // still hold its old tree.
    EXPECT_EQ (p.presets, before) << "taken over only on the message thread";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p.presets == handed; }, 2000));
    // The entry's parent is the very tree handed over, so it was taken as it is and not copied.
    EXPECT_EQ (p.getPresetEntry ("From the searcher").getParent(), handed);
}

// A save's worker merges the preset list of the click with the names on
// disk; its outcome takes that merge only while the list is still the one it
// was made from and no listing has seen another file come or go since.
TEST_F (PresetFiles, ThreadSavedPresetJoinsThePresetListAsItIsWhenTheOutcomeArrives)
{
    struct Case { const char* what; std::function<void (TestProcessor&)> meanwhile; juce::StringArray expected; };
    // The worker's merge is "Kept", "Saved" in each case. Taken as it stands, it would lose "Zed"
    // in the second case and "Other" in the third.
    const Case cases[] = {
        { "nothing else happened", [] (TestProcessor&) {}, { "Kept", "Saved" } },
        { "the list changed", [] (TestProcessor& p) { p.presetList.add ("Zed"); }, { "Kept", "Saved", "Zed" } },
        { "another file was listed", [] (TestProcessor& p)
          {
              p.getPluginPresetFolder().getChildFile ("Core/Other.fx").create();
              // Called for its side effect: the look-up lists the folder and so notices the new
              // file before the outcome is registered.
              p.getPresetFile ("Other");
          }, { "Kept", "Other", "Saved" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        presetsFolder.deleteRecursively();
        TestProcessor p;
        p.presetList = { "Kept" }; // its file is gone: the list still keeps it
        p.meta.setProperty ("name", "Saved", nullptr);

        std::optional<InternalPlugin::WrittenPreset> outcome;
        ASSERT_TRUE (p.savePresetFileInBackground ([&] (const InternalPlugin::WrittenPreset& written) { outcome = written; }));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return outcome.has_value(); }, 5000));

        // Falls between the arrival of the outcome and its registration, the span in which the
        // worker's merge can become out of date.
        c.meanwhile (p);
        p.registerPresetFile (*outcome);
        EXPECT_EQ (p.presetList, c.expected);
    }
}

TEST_F (PresetFiles, ThreadWritingAPresetInTheBackgroundHandsTheOutcomeToTheMessageThread)
{
    TestProcessor p;
    p.meta.setProperty ("name", "Background", nullptr);

    std::optional<InternalPlugin::WrittenPreset> outcome;
    auto onMessageThread = false;
    ASSERT_TRUE (p.savePresetFileInBackground ([&] (const InternalPlugin::WrittenPreset& written)
    {
        outcome = written;
        onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    }));
    // The callback comes through the message thread, which is this one, and it has not handled a
    // message since the call.
    EXPECT_FALSE (outcome.has_value()) << "the caller does not wait for the disk";

    ASSERT_TRUE (pumpMessagesUntil ([&] { return outcome.has_value(); }, 5000));
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (outcome->file, p.getPresetFile ("Background"));
    EXPECT_EQ (outcome->file.getParentDirectory().getFileName(), "User");
    EXPECT_TRUE (outcome->tree.isEquivalentTo (PresetFile::read (outcome->file)));
    // Nothing has touched the list since the save began, so the merge made by the worker still
    // fits it.
    EXPECT_TRUE (outcome->presetList.isMadeFrom (p.presetList));
    p.registerPresetFile (*outcome);
    EXPECT_TRUE (p.presetList.contains ("Background"));

    // Nothing to save: nothing starts.
    p.meta.setProperty ("name", "..", nullptr);
    // The name is refused before any work starts. Messages are pumped further down, so a callback
    // that came anyway would still fail the test.
    EXPECT_FALSE (p.savePresetFileInBackground ([] (const InternalPlugin::WrittenPreset&) { FAIL(); }));

    // A processor gone before its outcome arrives never hears of it.
    auto called = false;
    {
        // Goes out of scope right after the save has started, with the outcome still to be
        // delivered.
        TestProcessor leaving;
        leaving.meta.setProperty ("name", "Leaving", nullptr);
        ASSERT_TRUE (leaving.savePresetFileInBackground ([&] (const InternalPlugin::WrittenPreset&) { called = true; }));
    }
    // The wait lets the job end and the pumping lets a message it posted be handled; without both,
    // the flag would be false merely because nothing had come yet.
    ASSERT_TRUE (pumpMessagesUntil ([] { return BackgroundJobs::getNumPending() == 0; }, 5000));
    pumpMessages (50);
    EXPECT_FALSE (called);
}

TEST_F (PresetFiles, ThreadSavedPresetStartsTheLibrarySyncAtALaterTickOnlyForAProcessorStillThere)
{
    // Saves, pumps until the outcome is there and registers it; false means that the save did not
    // start or its outcome did not arrive in time.
    const auto saveAndRegister = [] (TestProcessor& p, const juce::String& name)
    {
        p.meta.setProperty ("name", name, nullptr);
        std::optional<InternalPlugin::WrittenPreset> outcome;
        if (! p.savePresetFileInBackground ([&] (InternalPlugin::WrittenPreset written) { outcome = std::move (written); })
            || ! pumpMessagesUntil ([&] { return outcome.has_value(); }, 5000))
            return false;

        p.registerPresetFile (std::move (*outcome));
        return true;
    };

    {
        TestProcessor p;
        auto& searcher = p.getPresetSearcher();
        // A sync may already be wanted at this point. It has to end first, or the flag checked
        // below could not be put down to the save.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! searcher.isSyncRequested(); }, 10000));

        ASSERT_TRUE (saveAndRegister (p, "Synced"));
        EXPECT_TRUE (p.presetList.contains ("Synced"));
        EXPECT_TRUE (p.presets.getChildWithProperty ("name", "Synced").isValid()) << "the record is there before any sync";
        // No message is handled between the registration and this check, so a sync seen here would
        // have been started directly by registerPresetFile.
        EXPECT_FALSE (searcher.isSyncRequested()) << "the sync does not start within the outcome's own message";

        EXPECT_TRUE (pumpMessagesUntil ([&] { return searcher.isSyncRequested(); }, 2000)) << "the sync starts a tick later";
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! searcher.isSyncRequested(); }, 60000));
        EXPECT_TRUE (p.presets.getChildWithProperty ("name", "Synced").isValid()) << "and keeps the record";
    }

    // Closed between the outcome and that tick: the tick finds no processor.
    auto closing = std::make_unique<TestProcessor>();
    ASSERT_TRUE (saveAndRegister (*closing, "Closed"));
    // Destroyed after the registration and before any further message, so the tick is still to
    // come when the pumping below begins.
    closing.reset();
    pumpMessages (100);
}
