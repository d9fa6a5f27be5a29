/*
 * Checks how PresetSearcher brings a library section in line with the preset files on disk, first
 * through direct calls and then through a running processor. A pass pairs each live entry with a
 * working copy, reconcile settles the copies against the folder and marks removals, and applyTo or
 * applySome carries the outcome into the live section. In a processor, refreshPresets starts the
 * pass, and its listing and applying are spread over turns of the message loop, so tests pump
 * messages until isSyncRequested turns false. The trees are shared with that work, which is why
 * tests that reach in during a pass hold the library's lock.
 */
#include "content/LibraryFixture.h"
#include "content/PresetSearcher.h"
#include "core/PresetFile.h"
#include "platform/BackgroundJobs.h"
#include "support/TestProcessor.h"

#include <set>

namespace
{
    using Searcher = InternalPlugin::PresetSearcher;

    std::vector<Searcher::Entry> entriesOf (const juce::ValueTree& section)
    {
        std::vector<Searcher::Entry> entries;
        // A ValueTree is a handle to a shared node, so the first member still refers to the entry
        // in the section, while the copy can be changed without touching it.
        for (const auto& e : section)
            entries.push_back ({ e, e.createCopy() });
        return entries;
    }

    juce::ValueTree preset (const juce::String& name, std::initializer_list<std::pair<const char*, juce::var>> properties = {})
    {
        juce::ValueTree t ("Preset");
        t.setProperty ("name", name, nullptr);
        for (const auto& [key, value] : properties)
            t.setProperty (key, value, nullptr);
        return t;
    }

    // Unlike preset, this adds no name of its own: the caller passes "name" among the properties.
    // ASSERT_TRUE returns from this helper only, so the calling test goes on after a failed write.
    void writePreset (const juce::File& file, std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        juce::ValueTree t ("Preset");
        for (const auto& [key, value] : properties)
            t.setProperty (key, value, nullptr);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (PresetFile::write (file, t));
    }

    // The stop check handed to reconcile; answering false lets the pass run to its end.
    const auto never = [] { return false; };
}

TEST_F (LibraryTest, PresetSyncCleansTheLibraryEntries)
{
    const auto folder = presetsFolder.getChildFile ("Test");
    folder.createDirectory();

    juce::ValueTree section ("Test");
    // One entry for each rule, in the order of the flags expected below: an earlier twin, an empty
    // name, the name "User", a store entry with an id and no path, a path to a file that does not
    // exist, a relative path, and the later twin with a saved state.
    for (auto p : { preset ("Dup", { { "pack", "P" }, { "id", 1 } }),
                    preset ("", { { "id", 2 } }),
                    preset ("User"),
                    preset ("Store", { { "id", 9 } }),
                    preset ("Gone", { { "path", folder.getChildFile ("P/Gone.fx").getFullPathName() } }),
                    preset ("Relative", { { "path", "P/Relative.fx" } }),
                    preset ("Dup", { { "pack", "P" }, { "id", 1 }, { "state", "00 11" } }) })
        section.appendChild (p, nullptr);

    auto entries = entriesOf (section);
    ASSERT_TRUE (Searcher::reconcile (entries, folder, never));

    std::vector<bool> removed;
    for (const auto& e : entries)
        removed.push_back (e.removed);
    // Of the two "Dup" entries with the same pack and id, the later one stays. "Store" stays as
    // well, since having no file is no reason to drop an entry that has an id.
    EXPECT_EQ (removed, (std::vector<bool> { true, true, true, false, true, true, false }));
    EXPECT_FALSE (entries.back().work.hasProperty ("state"));

    // Five of the seven entries are marked, which leaves two, and the state dropped from the
    // working copy now goes from the live entry too.
    Searcher::applyTo (section, entries);
    ASSERT_EQ (section.getNumChildren(), 2);
    EXPECT_EQ (section.getChild (0)["name"].toString(), "Store");
    EXPECT_FALSE (section.getChild (1).hasProperty ("state"));
}

TEST_F (LibraryTest, PresetSyncListsEveryPresetFileWithItsFolderAsPack)
{
    const auto folder = presetsFolder.getChildFile ("Test");
    writePreset (folder.getChildFile ("PackA/New.fx"), { { "name", "New" }, { "author", "me" }, { "state", "00" } });
    // The name and pack inside this file disagree with where it lies. It is matched to the "Known"
    // entry by its file name, and the pack comes from the folder, so neither "Other" nor "Wrong"
    // may show up as a result.
    writePreset (folder.getChildFile ("PackA/Known.fx"), { { "name", "Other" }, { "extra", "x" }, { "pack", "Wrong" } });
    // A file directly in the section's folder has no pack folder above it, and is expected to get
    // the section's own name, "Test", as its pack.
    writePreset (folder.getChildFile ("Loose.fx"), { { "name", "Loose" } });
    folder.getChildFile ("PackB").createDirectory();
    folder.getChildFile ("PackB/Broken.fx").replaceWithText ("not a preset at all");

    juce::ValueTree section ("Test");
    auto known = preset ("Known", { { "preset_name", "Known" }, { "id", 4 }, { "owned", true } });
    section.appendChild (known, nullptr);

    auto entries = entriesOf (section);
    ASSERT_TRUE (Searcher::reconcile (entries, folder, never));

    // The message thread changes an entry while the pass runs: the change stays.
    known.setProperty ("owned", false, nullptr);
    // The working copy was taken while owned was still true. Writing that copy back whole would
    // undo the change just made, so applying must leave alone what the pass itself did not change.
    Searcher::applyTo (section, entries);

    ASSERT_EQ (section.getNumChildren(), 3);
    // ValueTree equality compares the node, not the contents, so a replaced entry with the same
    // properties would fail here.
    EXPECT_EQ (section.getChild (0), known) << "entries are updated in place";
    EXPECT_EQ (known["extra"].toString(), "x");
    EXPECT_EQ (known["pack"].toString(), "PackA");
    EXPECT_EQ (known["owned"], juce::var (false));
    EXPECT_FALSE (known.hasProperty ("path")) << "an entry with both names keeps its keys";

    const auto added = section.getChildWithProperty ("name", "New");
    EXPECT_EQ (added["preset_name"].toString(), "New");
    EXPECT_EQ (added["path"].toString(), folder.getChildFile ("PackA/New.fx").getFullPathName());
    EXPECT_EQ (added["pack"].toString(), "PackA");
    EXPECT_EQ (added["author"].toString(), "me");
    // The state stays in the preset file; the library entry carries only the descriptive
    // properties.
    EXPECT_FALSE (added.hasProperty ("state"));

    EXPECT_EQ (section.getChildWithProperty ("name", "Loose")["pack"].toString(), "Test");
    EXPECT_FALSE (section.getChildWithProperty ("name", "Broken").isValid());

    auto stopped = entriesOf (section);
    // A stop check that answers true makes reconcile give up and return false, which tells the
    // caller not to apply these entries.
    EXPECT_FALSE (Searcher::reconcile (stopped, folder, [] { return true; }));
}

// Applying a pass a slice at a time: each step of it, the removals too,
// stops once the slice's time is up, and the outcome is the whole pass's
// however the message thread changes the section between two slices.
TEST_F (LibraryTest, PresetSyncAppliedInSlicesKeepsToTheSliceAndToChangesMadeBetweenThem)
{
    constexpr int count = 300;
    struct Case { const char* name; std::function<void (juce::ValueTree&)> betweenSlices; };
    const Case cases[] {
        { "untouched", [] (juce::ValueTree&) {} },
        { "an entry dropped", [] (juce::ValueTree& section) { section.removeChild (1, nullptr); } },
        { "an entry inserted", [] (juce::ValueTree& section) { section.addChild (preset ("Inserted", { { "id", 999 } }), 0, nullptr); } },
        { "the new entry made meanwhile", [] (juce::ValueTree& section) { section.appendChild (preset ("Found", { { "id", 777 } }), nullptr); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::ValueTree section ("Test");
        for (int i = 0; i < count; ++i)
            section.appendChild (preset ("P" + juce::String (i), { { "id", i + 1 }, { "state", "00" } }), nullptr);

        // Every other entry goes; a preset file brings a new one.
        InternalPlugin::PresetSearcher::Applying applying;
        // The pass is put together by hand instead of by reconcile, so that it is known exactly
        // which entries go: the even indices, P0 to P298, leaving 150 with odd numbers.
        applying.entries = entriesOf (section);
        for (size_t i = 0; i < applying.entries.size(); i += 2)
            applying.entries[i].removed = true;
        for (auto& e : applying.entries)
            e.work.removeProperty ("state", nullptr);
        // An entry without a live tree stands for a preset file the section does not list yet;
        // applying has to create it, or to update an entry of that name made in the meantime.
        applying.entries.push_back ({ {}, preset ("Found", { { "pack", "PackA" } }) });

        const auto before = section.getNumChildren();
        // With a time of 0.0 the slice is over as soon as it looks at the clock. It returns false
        // because work is left, and at least 298 of the 300 entries must still be there.
        EXPECT_FALSE (Searcher::applySome (section, applying, 0.0));
        EXPECT_GE (section.getNumChildren(), before - 2) << "a slice with no time left removes an entry or two, not all";

        c.betweenSlices (section);
        // Taken before the remaining slices run, so that in the last case it holds the very entry
        // appended between them.
        const auto kept = section.getChildWithProperty ("name", "Found");
        int slicesTaken = 1;
        // Even a slice without time has to make some progress, or this loop would not end. Getting
        // through 150 removals and the rest must take more than 150 slices.
        while (! Searcher::applySome (section, applying, 0.0))
            ++slicesTaken;
        EXPECT_GT (slicesTaken, count / 2);

        int listed = 0;
        for (const auto& e : section)
        {
            const auto name = e["name"].toString();
            if (name.startsWith ("P"))
            {
                ++listed;
                EXPECT_EQ (name.substring (1).getIntValue() % 2, 1) << name;
                EXPECT_FALSE (e.hasProperty ("state")) << name;
            }
        }

        // The entry dropped between slices sits at index 1, and what that is depends on how far
        // the first slice got. With only P0 gone it is P2, which was to go anyway, and 150 remain;
        // with P2 gone too it is P3, and 149 remain.
        EXPECT_LE (listed, count / 2);
        EXPECT_GE (listed, count / 2 - 1);
        // The name is a plain character pointer, so it is wrapped in a std::string to compare the
        // text and not the address.
        EXPECT_EQ (section.getChildWithProperty ("name", "Inserted").isValid(), std::string (c.name) == "an entry inserted");

        juce::Array<juce::ValueTree> found;
        for (const auto& e : section)
            if (e["name"] == juce::var ("Found"))
                found.add (e);
        ASSERT_EQ (found.size(), 1) << "the new entry is made once";
        EXPECT_EQ (found[0]["pack"].toString(), "PackA");
        // Equality is by node again: the pass must fill in the existing entry rather than put
        // another in its place.
        if (kept.isValid())
            EXPECT_EQ (found[0], kept) << "the entry the message thread made is the one updated";
    }
}

TEST_F (LibraryTest, PresetSearcherThreadFollowsTheDiskAcrossARestart)
{
    const auto file = presetsFolder.getChildFile ("Test/PackA/Dropped.fx");
    // A pass counts as finished only when isSyncRequested turns false, and that needs a running
    // message loop, so waiting without pumping would never end.
    const auto synced = [] (TestProcessor& p)
    {
        return pumpMessagesUntil ([&] { return ! p.getPresetSearcher().isSyncRequested(); }, 10000);
    };

    {
        TestProcessor p;
        p.getPresetList(); // its first call asks for a sync of its own
        ASSERT_TRUE (synced (p));

        writePreset (file, { { "name", "Dropped" } });
        p.refreshPresets (false);
        p.refreshPresets (false); // no second pass while one runs
        ASSERT_TRUE (synced (p));

        // The processor's presets are the library's own section node and not a copy, so what is
        // read or appended through one is seen through the other.
        EXPECT_EQ (p.presets, p.getSharedData().getLibraryManager()->getSection ("Test"));
        EXPECT_TRUE (p.presets.getChildWithProperty ("name", "Dropped").isValid());
        EXPECT_TRUE (p.getPresetList().contains ("Dropped"));

        file.deleteFile();
        p.refreshPresets (false);
        ASSERT_TRUE (synced (p));
        EXPECT_FALSE (p.presets.getChildWithProperty ("name", "Dropped").isValid());
        EXPECT_FALSE (p.getPresetList().contains ("Dropped")) << "the list of names follows the disk too";

        // This entry has an id but no file or path, like "Store" in the first test, so the sync of
        // the next processor has no reason to drop it. The scope ends here to close the first
        // processor before the second one is built.
        p.presets.appendChild (preset ("Bought", { { "id", 12 } }), nullptr);
    }

    TestProcessor p;
    p.refreshPresets (false);
    ASSERT_TRUE (synced (p));
    EXPECT_TRUE (p.presets.getChildWithProperty ("name", "Bought").isValid()) << "a store entry survives the restart";
}

TEST_F (LibraryTest, PresetFoldersAreListedInTheLibrarysPacks)
{
    writePreset (presetsFolder.getChildFile ("Test/PackA/One.fx"), { { "name", "One" } });
    writePreset (presetsFolder.getChildFile ("Test/PackA/Two.fx"), { { "name", "Two" } });
    // A folder without preset files must still be listed as a pack.
    presetsFolder.getChildFile ("Test/Empty").createDirectory();

    TestProcessor p;
    const auto packs = p.scanPresetFolders();
    auto* library = p.getSharedData().getLibraryManager();

    const juce::ScopedLock sl (library->getLock());
    // Same node, not merely equal contents, which is why the library's lock is held while the
    // packs are read.
    EXPECT_EQ (packs, library->getChildTree ("Test")) << "the processor's packs are the library's";
    EXPECT_EQ (packs.getChildWithName ("PackA").getChildWithName ("presets").getNumChildren(), 2);
    EXPECT_EQ (packs.getChildWithName ("Empty")["name"].toString(), "Empty");
}

TEST_F (LibraryTest, LibrarySyncCopiesAndAppliesALargeLibraryInSlices)
{
    writePreset (presetsFolder.getChildFile ("Test/PackA/OnDisk.fx"), { { "name", "OnDisk" } });

    TestProcessor p;
    auto& searcher = p.getPresetSearcher();
    const auto synced = [&] { return pumpMessagesUntil ([&] { return ! searcher.isSyncRequested(); }, 60000); };
    p.getPresetList();
    // Lets the sync asked for by the first getPresetList finish, so that the one watched below
    // starts from a settled library.
    ASSERT_TRUE (synced());

    // Store entries with a saved state, which the sync drops from each of them.
    constexpr int count = 20000;
    auto* library = p.getSharedData().getLibraryManager();
    juce::ValueTree first, last;
    {
        const juce::ScopedLock sl (library->getLock());
        auto section = library->getSection ("Test");
        for (int i = 0; i < count; ++i)
            section.appendChild (preset ("Store " + juce::String (i), { { "id", i + 1 }, { "state", "00" } }), nullptr);
        // Handles to the two ends of the store entries. They refer to the live nodes, so the
        // sampler can read them directly instead of searching 20000 entries on each tick.
        first = section.getChildWithProperty ("id", 1);
        last = section.getChildWithProperty ("id", count);
    }

    p.refreshPresets (false);
    EXPECT_TRUE (searcher.isSyncRequested());
    // The worker thread needs the finished copies, so it must not have started yet when
    // refreshPresets returns.
    EXPECT_FALSE (searcher.isThreadRunning()) << "the entries are still being copied a slice at a time";

    // Between two ticks of the message loop the pass may be partly applied.
    struct Sampler : juce::Timer
    {
        std::function<void()> sample;
        void timerCallback() override { sample(); }
    } sampler;
    bool sawPartlyApplied = false;
    // Timer callbacks run on the message thread, as the slices do, so this can only get a turn
    // between two of them. If the pass were applied in one go, the sampler would never find it
    // half done.
    sampler.sample = [&]
    {
        const juce::ScopedLock sl (library->getLock());
        // Entries are applied from the front, so a first entry without its state beside a last one
        // that still has it means the pass is under way. Once seen, the flag stays set.
        sawPartlyApplied = sawPartlyApplied || (! first.hasProperty ("state") && last.hasProperty ("state"));
    };
    sampler.startTimer (1);
    ASSERT_TRUE (synced());
    sampler.stopTimer();
    EXPECT_TRUE (sawPartlyApplied) << "the message thread turned while the pass was being applied";

    // The outcome is the whole pass's.
    const juce::ScopedLock sl (library->getLock());
    const auto section = library->getSection ("Test");
    EXPECT_EQ (p.presets, section);
    // The 20000 store entries and the one for OnDisk.fx.
    EXPECT_EQ (section.getNumChildren(), count + 1);
    EXPECT_FALSE (first.hasProperty ("state"));
    EXPECT_FALSE (last.hasProperty ("state"));
    EXPECT_EQ (section.getChildWithProperty ("name", "OnDisk")["pack"].toString(), "PackA");
    // Store entries without a preset file belong to the section but not to the list of names, so
    // only the file on disk appears.
    EXPECT_EQ (p.getPresetList(), juce::StringArray ("OnDisk"));
}

// The entries are listed a slice at a time too: an entry dropped, inserted or
// appended by the message thread between two slices neither leaves another
// out of the pass nor makes it see one twice.
TEST_F (LibraryTest, LibrarySyncListedInSlicesKeepsToChangesMadeBetweenThem)
{
    constexpr int count = 20000;
    struct Case { const char* name; std::function<void (juce::ValueTree&)> change; int expectedCount; };
    // Each change shifts or extends the section under a listing in progress. If the listing went
    // by index alone, dropping entry 0 after 100 were listed would move the next one to index 99
    // and skip it, and inserting at 0 would bring the last listed one up a second time.
    const Case cases[] {
        { "a listed entry dropped", [] (juce::ValueTree& section) { section.removeChild (0, nullptr); }, count - 1 },
        { "an entry inserted before the listed ones", [] (juce::ValueTree& section) { section.addChild (preset ("Inserted", { { "id", 999999 }, { "state", "00" } }), 0, nullptr); }, count + 1 },
        { "an entry appended", [] (juce::ValueTree& section) { section.appendChild (preset ("Appended", { { "id", 999999 }, { "state", "00" } }), nullptr); }, count + 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestProcessor p;
        auto& searcher = p.getPresetSearcher();
        const auto synced = [&] { return pumpMessagesUntil ([&] { return ! searcher.isSyncRequested(); }, 60000); };
        p.getPresetList();
        ASSERT_TRUE (synced());

        auto* library = p.getSharedData().getLibraryManager();
        {
            const juce::ScopedLock sl (library->getLock());
            auto section = library->getSection ("Test");
            // Clears what the previous case left behind, so that each case starts from exactly
            // 20000 entries.
            section.removeAllChildren (nullptr);
            for (int i = 0; i < count; ++i)
                section.appendChild (preset ("Store " + juce::String (i), { { "id", i + 1 }, { "state", "00" } }), nullptr);
        }

        p.refreshPresets (false);

        struct Sampler : juce::Timer
        {
            std::function<void()> sample;
            void timerCallback() override { sample(); }
        } sampler;
        bool changed = false;
        sampler.sample = [&]
        {
            // Makes the change once, and only while between 1 and 9999 entries are listed: before
            // that nothing could be shifted, and the upper bound leaves plenty still to be listed.
            if (changed || searcher.getNumListed() == 0 || searcher.getNumListed() >= (size_t) count / 2)
                return;
            const juce::ScopedLock sl (library->getLock());
            auto section = library->getSection ("Test");
            c.change (section);
            changed = true;
        };
        sampler.startTimer (1);
        ASSERT_TRUE (synced());
        sampler.stopTimer();
        // If the change missed that window, the checks below would pass without having tested
        // anything.
        ASSERT_TRUE (changed) << "the change came while the entries were being listed";

        const juce::ScopedLock sl (library->getLock());
        const auto section = library->getSection ("Test");
        EXPECT_EQ (section.getNumChildren(), c.expectedCount) << "no entry was taken for a twin and dropped";
        // Ids are unique here, so a set as large as the section shows that no entry was doubled or
        // lost: 19999 after the drop, 20001 after an insertion.
        std::set<int> ids;
        int withState = 0;
        for (const auto& e : section)
        {
            ids.insert ((int) e["id"]);
            withState += e.hasProperty ("state") ? 1 : 0;
        }
        EXPECT_EQ ((int) ids.size(), c.expectedCount);
        // The pass strips the state from the entries it covers, so one left with its state was
        // skipped. This goes for the inserted and the appended entry too.
        EXPECT_EQ (withState, 0) << "every entry was in the pass";
    }
}

// A sync that finds the names the list has already hands over the texts of
// that list, so that the menu sees at once that its list is still the same.
TEST_F (LibraryTest, LibrarySyncKeepsTheTextsOfTheNamesTheListHad)
{
    const auto folder = presetsFolder.getChildFile ("Test");
    for (const auto* name : { "Alpha", "beta", "Gamma" })
        writePreset (folder.getChildFile (juce::String ("PackA/") + name + ".fx"), { { "name", name } });

    // The list from a listing of the folder, before any sync.
    TestProcessor p;
    p.presetListFilled = true;
    // With true the folder is listed within the call, since the list is read on the next line
    // without pumping messages. Later calls pass false and have to be waited for.
    p.refreshPresets (true);
    // Copying a juce::String shares its text, so this copy keeps the old texts alive. Without it
    // they could be freed and their addresses reused, and the pointer comparison below would mean
    // nothing.
    const auto before = p.presetList;
    ASSERT_EQ (before, juce::StringArray ({ "Alpha", "beta", "Gamma" }));

    // "Delta" sorts into the middle and moves "Gamma" from index 2 to 3, so the texts have to be
    // matched by name and not by position.
    writePreset (folder.getChildFile ("PackA/Delta.fx"), { { "name", "Delta" } });
    auto& searcher = p.getPresetSearcher();
    p.refreshPresets (false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! searcher.isSyncRequested(); }, 60000));

    ASSERT_EQ (p.presetList, juce::StringArray ({ "Alpha", "beta", "Delta", "Gamma" }));
    ASSERT_EQ (p.presets.getNumChildren(), 4);
    // Compares the addresses of the characters: an equal string with a text of its own would fail.
    for (const auto& name : before)
        EXPECT_EQ (p.presetList[p.presetList.indexOf (name)].getCharPointer(), before[before.indexOf (name)].getCharPointer()) << name;
}

// The sync lists the preset files on its own thread, before its result is
// applied a slice at a time; a preset saved in between stays in the list.
TEST_F (LibraryTest, ThreadSaveLandingWhileASyncIsAppliedStaysInThePresetList)
{
    TestProcessor p;
    auto& searcher = p.getPresetSearcher();
    p.getPresetList();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! searcher.isSyncRequested(); }, 60000));

    constexpr int count = 20000;
    auto* library = p.getSharedData().getLibraryManager();
    juce::ValueTree first;
    {
        const juce::ScopedLock sl (library->getLock());
        auto section = library->getSection ("Test");
        for (int i = 0; i < count; ++i)
            section.appendChild (preset ("Store " + juce::String (i), { { "id", i + 1 }, { "state", "00" } }), nullptr);
        // The first store entry loses its state early in the applying, which makes it the sign
        // that the files have already been listed.
        first = section.getChild (0);
    }

    p.refreshPresets (false);

    // Once the pass is partly applied, its files were listed: the save starts then.
    struct Sampler : juce::Timer
    {
        std::function<void()> sample;
        void timerCallback() override { sample(); }
    } sampler;
    bool saving = false, registered = false;
    p.meta.setProperty ("name", "Late", nullptr);
    sampler.sample = [&]
    {
        const auto partlyApplied = [&]
        {
            const juce::ScopedLock sl (library->getLock());
            return ! first.hasProperty ("state");
        };
        // The flag takes the return value, so a save that could not be started is tried again on
        // the next tick, and one that did start is not started twice.
        if (! saving && partlyApplied())
            saving = p.savePresetFileInBackground ([&] (const InternalPlugin::WrittenPreset& written)
            {
                p.registerPresetFile (written);
                registered = true;
            });
    };
    sampler.startTimer (1);
    // All three are needed: the save has started, its file has been registered, and the sync is
    // over. Checking before the sync ends would miss a result that overwrites the list with one
    // that lacks "Late".
    ASSERT_TRUE (pumpMessagesUntil ([&] { return saving && registered && ! searcher.isSyncRequested(); }, 60000));
    sampler.stopTimer();

    EXPECT_TRUE (p.presetList.contains ("Late"));
    EXPECT_TRUE (p.presets.getChildWithProperty ("name", "Late").isValid());
}

TEST_F (LibraryTest, ProcessorClosedWhileTheSyncCopiesInSlicesLeavesTheLibraryAlone)
{
    constexpr int count = 20000;
    juce::SharedResourcePointer<MySharedData> shared; // the library outlives the processor
    auto processor = std::make_unique<TestProcessor>();
    auto* library = shared->getLibraryManager();
    {
        const juce::ScopedLock sl (library->getLock());
        auto section = library->getSection ("Test");
        for (int i = 0; i < count; ++i)
            section.appendChild (preset ("Store " + juce::String (i), { { "id", i + 1 }, { "state", "00" } }), nullptr);
    }

    processor->refreshPresets (false);
    ASSERT_TRUE (processor->getPresetSearcher().isSyncRequested());
    // The sync is still copying entries at this point, so the processor goes away with slices
    // outstanding.
    processor.reset();
    // The condition is never met on purpose: this only keeps the message loop turning for a while,
    // so that a callback left over from the closed processor would get its chance to run before
    // the library is checked.
    pumpMessagesUntil ([] { return false; }, 200);

    const juce::ScopedLock sl (library->getLock());
    const auto section = library->getSection ("Test");
    EXPECT_EQ (section.getNumChildren(), count);
    EXPECT_TRUE (section.getChild (0).hasProperty ("state")) << "no pass was applied";
}

// What a pass leaves behind is freed on a worker, which outlives the
// processor: closing it while the pass is being applied, or just after,
// leaves the library whole.
TEST_F (LibraryTest, ThreadProcessorClosedWhileOrJustAfterTheSyncIsAppliedLeavesTheLibraryWhole)
{
    constexpr int count = 20000;
    juce::SharedResourcePointer<MySharedData> shared; // the library outlives the processor
    auto* library = shared->getLibraryManager();

    // The shared library lives on through both rounds, so each one refills the section before
    // building its own processor.
    for (const auto closeWhileApplying : { true, false })
    {
        SCOPED_TRACE (closeWhileApplying ? "while applying" : "just after");
        juce::ValueTree first;
        {
            const juce::ScopedLock sl (library->getLock());
            auto section = library->getSection ("Test");
            section.removeAllChildren (nullptr);
            for (int i = 0; i < count; ++i)
                section.appendChild (preset ("Store " + juce::String (i), { { "id", i + 1 }, { "state", "00" } }), nullptr);
            first = section.getChild (0);
        }

        auto processor = std::make_unique<TestProcessor>();
        processor->presetListFilled = true;
        processor->refreshPresets (false);

        const auto partlyApplied = [&]
        {
            const juce::ScopedLock sl (library->getLock());
            return ! first.hasProperty ("state");
        };
        ASSERT_TRUE (pumpMessagesUntil ([&]
        {
            // The first round closes the processor as soon as one entry has been changed, the
            // second once the whole pass is done.
            return closeWhileApplying ? partlyApplied() : ! processor->getPresetSearcher().isSyncRequested();
        }, 60000));
        processor.reset();

        pumpMessages (100);
        // The library is looked at only after the queued clean-up has run, since freeing the
        // leftovers is the step that could damage it.
        ASSERT_TRUE (pumpMessagesUntil ([] { return BackgroundJobs::getNumPending() == 0; }, 10000));

        const juce::ScopedLock sl (library->getLock());
        const auto section = library->getSection ("Test");
        EXPECT_EQ (section.getNumChildren(), count);
        // Entry 0 has lost its state in both rounds. For the last entry only the id is checked,
        // because closing midway may stop the pass before it gets there.
        EXPECT_FALSE (section.getChild (0).hasProperty ("state"));
        EXPECT_EQ (section.getChild (count - 1)["id"], juce::var (count));
    }
}
