/*
 * Runs each scanner job against a fake service and real preset files, then checks the requests
 * that went out, the files left on disk and the processor's state. A scanner is a thread of its
 * own, so the tests start it and keep the message loop turning until it ends, instead of blocking
 * on it. Most tests build the scanner themselves and set its job directly; others start it through
 * the processor, to check the account rule or to time how fast a dying processor stops it. The
 * signed-in account, the service address and the preset folder outlive a single processor, so the
 * fixture sets them before a test and clears the account and address afterwards.
 */
#include "content/Preset_Scanner.h"
#include "core/Shared.h"
#include "editor/DisplayWindow.h"
#include "editor/MessageWindow.h"
#include "support/FakeService.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    /** Every thread of this process, whatever its name. */
    int countThreads()
    {
        // Linux lists one directory per thread here. Where the folder does not exist the count is
        // 0.
        return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
    }

    /** A signed-in developer account (or another account), a fake service
        and an empty preset folder. */
    class PresetScannerThread : public ::testing::Test
    {
    protected:
        // The members are built before this runs, so the processor already exists when the folder
        // is emptied, the fake service takes over and the account is signed in.
        void SetUp() override
        {
            setMessageWindowsShown (false);
            presetsFolder.deleteRecursively();
            fake.becomeTheService();
            signIn ("dev@brevilon.example", 3);
        }

        // The service configuration is static and would outlive the fixture. Without the reset, a
        // later test could send requests to a fake service that is already destroyed.
        void TearDown() override
        {
            user().removeAllProperties (nullptr);
            API_Adaptor::setServiceConfig (AppConfig());
        }

        // A ValueTree is a handle to a shared node, so changes made through the returned copy
        // reach the processor's user tree itself.
        juce::ValueTree user() { return p.getSharedData().getUserTree(); }

        // Removes the old properties first, so that a negative id leaves the account with no id at
        // all rather than with the one of an earlier call.
        void signIn (const juce::String& email, int id)
        {
            p.getSharedData().config.developerAccounts = { "@brevilon.example" };
            user().removeAllProperties (nullptr);
            user().setProperty ("email", email, nullptr);
            if (id >= 0)
                user().setProperty ("id", id, nullptr);
        }

        /** Writes a preset file of pack (as a developer saves it) with the mix at value. */
        void writePreset (const juce::String& name, const juce::String& pack, float value)
        {
            // A second processor writes the file, so the fixture's own processor keeps its
            // parameters and a test can tell whether a job really loaded the preset.
            TestProcessor author (false);
            author.meta.setProperty ("name", name, nullptr).setProperty ("pack", pack, nullptr);
            author.getParam (1)->setRealValue (value);
            author.savePresetFile();
        }

        /** The threads running apart from those of a processor made after the call
            (JUCE's own timer thread, which stays once started, is started first). */
        int threadsOutsideAProcessor()
        {
            { TestProcessor warmUp; }
            // The empty timer exists only to get JUCE's shared timer thread running. If it started
            // later, it would be counted as a thread the processor had left behind.
            struct NoTick : juce::Timer { void timerCallback() override {} } timer;
            timer.startTimer (1000);
            pumpMessages (100); // the timer thread starts from the message loop
            timer.stopTimer();
            return countThreads();
        }

        // Sets the job by hand and so goes round the account check of startPresetScanner. The
        // timing must be in place before the thread starts, since the running job reads it. The
        // scanner refers to the fixture's processor and has to be destroyed before it, which a
        // local pointer in the test ensures.
        std::unique_ptr<Preset_Scanner> makeScanner (int job)
        {
            auto scanner = std::make_unique<Preset_Scanner> (p);
            scanner->job = job;
            scanner->timing = { 10, 10, 3, 10000, 10000 };
            return scanner;
        }

        // Keeps the message loop running while the job works, because a job may need the message
        // thread. False means the time-out passed with the thread still running.
        bool runToEnd (Preset_Scanner& scanner, int timeoutMs = 20000)
        {
            scanner.startThread();
            return pumpMessagesUntil ([&] { return ! scanner.isThreadRunning(); }, timeoutMs);
        }

        // Declared before the processor and therefore destroyed after it, so the service is still
        // there while the processor shuts down.
        FakeService fake;
        TestProcessor p;
    };
}

//==============================================================================
TEST_F (PresetScannerThread, JobsStartOnlyForASignedInDeveloperAccount)
{
    struct Case { const char* email; int id; bool starts; };
    // The first row has both an id and an address ending in the configured domain. Each other row
    // breaks one condition: no id, another domain, or the domain in the middle of the address
    // instead of at its end.
    const Case cases[] = {
        { "dev@brevilon.example", 3,  true },
        { "dev@brevilon.example", -1, false },
        { "ana@example.com",      3,  false },
        { "dev@brevilon.example.evil.com", 3, false },
    };

    for (const auto& c : cases)
    {
        // Signing in again replaces the account of the row before, so no row depends on an earlier
        // one.
        signIn (c.email, c.id);
        EXPECT_EQ (p.startPresetScanner (-1), c.starts) << c.email << " " << c.id;
    }
}

TEST_F (PresetScannerThread, RefreshAllPresetsRefreshesSavesAndUploadsOnlyOlderOnes)
{
    writePreset ("Old One", "Night Drive", 30.0f);
    writePreset ("New One", "Night Drive", 40.0f);

    // The list is filled by hand, so its versions are independent of the files just written. Of
    // the three entries, 7.9 is old enough to refresh and 8.0 is not; the third repeats the first
    // to show what a duplicate does.
    p.presets = juce::ValueTree ("presets");
    for (const auto& [name, version] : { std::pair<const char*, double> { "Old One", 7.9 }, { "New One", 8.0 }, { "Old One", 7.9 } })
        p.presets.appendChild (juce::ValueTree ("Preset").setProperty ("name", name, nullptr).setProperty ("product_version", version, nullptr), nullptr);

    auto scanner = makeScanner (Preset_Scanner::refreshAllJob);
    ASSERT_TRUE (runToEnd (*scanner));
    // The upload can still be on its way when the scanner's thread has ended, so the test waits
    // for it before counting requests.
    pumpMessagesUntil ([&] { return ! fake.requestsTo ("presets/upload_preset/").empty(); }, 5000);

    EXPECT_EQ (scanner->logFile.loadFileAsString(), ":preset: Old One\r\n:preset: Old One\r\n") << "the repeated entry is logged, not loaded again";
    ASSERT_EQ (fake.requestsTo ("presets/upload_preset/").size(), 1u);
    EXPECT_EQ (fake.requestsTo ("presets/upload_preset/")[0].field ("name"), "Old One");
    EXPECT_EQ (fake.requestsTo ("presets/get_preset/").size(), 1u);
    EXPECT_EQ (p.getCurrentPresetName(), "Old One");
    // 30 is the mix stored in "Old One". A value of 40 would mean that the newer preset had been
    // loaded as well.
    EXPECT_NEAR (p.getParam (1)->getRealValue(), 30.0f, 0.01f);
    EXPECT_EQ (p.readPresetFile (p.getPresetFile ("Old One"))["product_version"].toString(), "8.28") << "saved again";
}

TEST_F (PresetScannerThread, ExportAllPacksMirrorsTheMakerFolderAndZipsEachPack)
{
    // Two presets share a pack and the third belongs to "User", so one run shows both a pack being
    // exported and the user's own presets being passed over.
    writePreset ("Sweep A", "Night Drive", 10.0f);
    writePreset ("Sweep B", "Night Drive", 20.0f);
    writePreset ("Mine", "User", 30.0f);

    auto scanner = makeScanner (Preset_Scanner::exportAllJob);
    // The folder is asked for and emptied before the thread starts, so whatever is found there
    // later was made by this run.
    const auto productDir = scanner->getProductExportFolder();
    productDir.deleteRecursively();
    ASSERT_TRUE (runToEnd (*scanner));

    const auto packDir = productDir.getChildFile ("Night Drive");
    // The pack's folder repeats the maker and pack levels below "Presets". The archive lies beside
    // that folder and its entries are relative to it, which is why they start with "Presets/" and
    // not with the pack's name.
    const auto exported = packDir.getChildFile ("Presets/Test/Night Drive/Sweep A.fx");
    EXPECT_TRUE (exported.existsAsFile());
    EXPECT_TRUE (packDir.getChildFile ("Presets/Test/Night Drive/Sweep B.fx").existsAsFile());
    EXPECT_FALSE (productDir.getChildFile ("User").exists()) << "the user's own presets are no pack";

    juce::ZipFile zip (productDir.getChildFile ("Night Drive.zip"));
    juce::StringArray entries;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        entries.add (zip.getEntry (i)->filename);
    // The order of entries in an archive follows the order in which files were found on disk, so
    // they are sorted before comparing.
    entries.sort (false);
    EXPECT_EQ (entries.joinIntoString ("|"), "Presets/Test/Night Drive/Sweep A.fx|Presets/Test/Night Drive/Sweep B.fx");

    // A second export copies nothing again and writes the archives anew.
    exported.replaceWithText ("kept");
    auto again = makeScanner (Preset_Scanner::exportAllJob);
    ASSERT_TRUE (runToEnd (*again));
    EXPECT_EQ (exported.loadFileAsString(), "kept");
    // A ZipFile reads the list of entries when it is constructed, so a new object is needed to see
    // the rewritten archive. Two entries show that it was replaced; adding to the old one would
    // have given four.
    juce::ZipFile rezipped (productDir.getChildFile ("Night Drive.zip"));
    EXPECT_EQ (rezipped.getNumEntries(), 2);
}

TEST_F (PresetScannerThread, DownloadAllPackPresetsAsksForEveryStorePackButTheUsers)
{
    fake.script ("presets/list_packs/", FakeService::Reply::json (
        R"({"packs": [{"name": "Core", "presets": ["Pack Preset One", "Pack Preset Two"]}, {"name": "User", "presets": ["Private One"]}]})"));
    // Every download fails, yet both presets of the pack must still be asked for: one failure does
    // not end the job.
    fake.script ("presets/download_preset/", FakeService::Reply::page (404, "<html>gone</html>"));

    auto scanner = makeScanner (Preset_Scanner::downloadPacksJob);
    ASSERT_TRUE (runToEnd (*scanner));

    EXPECT_EQ (fake.requestsTo ("presets/list_packs/")[0].field ("product"), "Test");
    juce::StringArray asked;
    for (const auto& r : fake.requestsTo ("presets/download_preset/"))
        asked.add (r.field ("preset_name"));
    // The requests follow the order of the store's list, and "Private One" is missing because its
    // pack is "User".
    EXPECT_EQ (asked.joinIntoString ("|"), "Pack Preset One|Pack Preset Two");
}

TEST_F (PresetScannerThread, SavingWaitsForARunningLoadSaveJobWhileTheMessageThreadRuns)
{
    p.meta.setProperty ("name", "Held", nullptr);

    // A load-save job holds the processor's lock for a while.
    std::atomic<bool> jobRunning { true };
    // Signalled once the lock is held. Without it the saving thread could take the lock first and
    // the test would prove nothing.
    juce::WaitableEvent locked;
    std::thread loadSaveJob ([&]
    {
        const juce::ScopedLock sl (p.loadSaveLock);
        locked.signal();
        // The flag is cleared while the lock is still held, so a thread that gets the lock
        // afterwards is bound to read false.
        juce::Thread::sleep (600);
        jobRunning = false;
    });
    locked.wait (-1);

    auto scanner = makeScanner (-1);
    // Starts as true, so the check below fails if the saving thread never reaches the line that
    // overwrites it.
    std::atomic<bool> saved { false }, jobRanOnAfterSaving { true };
    std::thread job ([&]
    {
        // Called directly from a plain thread; the scanner's own thread is not started in this
        // test.
        scanner->saveAndUploadCurrent (false);
        // Stored before the saved flag, because that flag ends the loop of the main thread.
        jobRanOnAfterSaving = jobRunning.load();
        saved = true;
    });

    // The message thread keeps running while the job waits for the load-save lock.
    int turns = 0;
    // Limited to 1000 turns of about 10 ms, so a save that hangs ends the loop after some ten
    // seconds.
    while (! saved.load() && turns < 1000)
    {
        pumpMessages (10);
        ++turns;
    }
    job.join();
    loadSaveJob.join();

    EXPECT_TRUE (saved.load());
    EXPECT_FALSE (jobRanOnAfterSaving.load()) << "written once the running job had ended";
    // The lock is held for 600 ms, room for about 60 turns. Asking for only 10 leaves slack for a
    // slow machine, while a blocked message thread would stay below it.
    EXPECT_GE (turns, 10);
    EXPECT_TRUE (p.getPresetFile ("Held").existsAsFile());
}

TEST_F (PresetScannerThread, TheProcessorStopsItsScannersWhenItGoes)
{
    // The reply is given 8000 ms and the processor must be gone within 4000, so waiting for the
    // answer would fail the test.
    fake.script ("presets/list_packs/", FakeService::Reply::json ("{}", 8000));
    // Taken before the second processor exists, so the count already includes the fixture's own
    // processor and the fake service.
    const auto threadsBefore = threadsOutsideAProcessor();

    auto owner = std::make_unique<TestProcessor>();
    // The account was signed in through the fixture's processor, and it counts for this new one
    // too because both read the same shared data.
    ASSERT_TRUE (owner->startPresetScanner (Preset_Scanner::downloadPacksJob));
    // Destroying the processor before the request has arrived would not test a request in flight.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! fake.requestsTo ("presets/list_packs/").empty(); }, 5000));
    ASSERT_GT (countThreads(), threadsBefore) << "the processor and its scanner run threads of their own";

    const auto start = juce::Time::getMillisecondCounterHiRes();
    owner.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 4000.0) << "the request in flight is dropped, not waited for";

    // A thread stopped by force would have raised JUCE's assertion, which fails the test.
    // Under ThreadSanitizer process-wide workers start at other moments, so the
    // count is checked in the other builds.
   #if ! defined (__SANITIZE_THREAD__)
    EXPECT_TRUE (pumpMessagesUntil ([&] { return countThreads() <= threadsBefore; }, 20000))
        << "the processor left " << countThreads() - threadsBefore << " thread(s) running";
   #endif
}

TEST_F (PresetScannerThread, ClosingThePluginDuringAnExportStopsItAtItsNextChunk)
{
    // Gives the job a pack to export; the large file is then placed in that same pack's folder.
    writePreset ("Sweep A", "Night Drive", 10.0f);

    // A large file already exported makes the pack's archive slow to write.
    const auto productDir = juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile ("pack_installers/Test");
    productDir.deleteRecursively();
    const auto big = productDir.getChildFile ("Night Drive/Clips/big.bin");
    big.getParentDirectory().createDirectory();
    {
        // Random bytes hardly compress, so 32 MB of them keep the archive writer busy long enough
        // to be interrupted. The fixed seed makes each run alike, and the inner scope frees the
        // memory before the export starts.
        juce::MemoryBlock noise (32 * 1024 * 1024);
        juce::Random random (7);
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        ASSERT_TRUE (big.replaceWithData (noise.getData(), noise.getSize()));
    }

    // Marked as possibly unused because its only reader is compiled out under ThreadSanitizer.
    [[maybe_unused]] const auto threadsBefore = threadsOutsideAProcessor();
    auto owner = std::make_unique<TestProcessor>();
    ASSERT_TRUE (owner->startPresetScanner (Preset_Scanner::exportAllJob));

    // The archive is being written once its temporary file is there.
    const auto zipping = [&] { return productDir.findChildFiles (juce::File::findFiles, false, "*.zip").size() > 0; };
    ASSERT_TRUE (pumpMessagesUntil (zipping, 60000));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    owner.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 4000.0);
   #if ! defined (__SANITIZE_THREAD__)
    EXPECT_TRUE (pumpMessagesUntil ([&] { return countThreads() <= threadsBefore; }, 20000)) << "the job ended, it was not left running";
   #endif
    EXPECT_FALSE (productDir.getChildFile ("Night Drive.zip").exists()) << "the archive was stopped, not finished";
    // The line above checks the final name only; this one also catches a temporary archive under
    // another name.
    EXPECT_TRUE (productDir.findChildFiles (juce::File::findFiles, false, "*.zip").isEmpty()) << "nothing half-written is left";
    EXPECT_TRUE (big.existsAsFile());
    // Removes the large file, which would otherwise stay on the desktop after the test.
    productDir.deleteRecursively();
}

TEST_F (PresetScannerThread, RefreshAsksForTheAssetOfTheRecordThatArrived)
{
    // The store's record of the current preset brings another clip.
    fake.script ("presets/get_preset/", FakeService::Reply::json (
        R"({"presets": [{"id": 11, "name": "Warm Pad", "pack": "Core", "product_name": "Test", "asset": {"id": 16}}]})"));

    // The local entry has id 10 and clip 15, while the scripted record has id 11 and clip 16. The
    // different numbers show which of the two the clip request was built from.
    auto entry = p.getPresetEntry ("Warm Pad");
    entry.setProperty ("id", 10, nullptr).setProperty ("pack", "Core", nullptr);
    entry.getOrCreateChildWithName ("asset", nullptr).setProperty ("id", 15, nullptr);
    p.meta = entry;

    auto scanner = makeScanner (Preset_Scanner::refreshCurrentJob);
    ASSERT_TRUE (runToEnd (*scanner));
    // The clip request may follow after the scanner's thread has ended, so it is waited for
    // separately.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! fake.requestsTo ("audioclip/get_audio_info/").empty(); }, 5000));

    ASSERT_EQ (fake.requestsTo ("presets/get_preset/").size(), 1u);
    juce::StringArray asked;
    for (const auto& r : fake.requestsTo ("audioclip/get_audio_info/"))
        asked.add (r.field ("id"));
    // A single "16" means that the old clip 15 was not requested and the new one was requested
    // once.
    EXPECT_EQ (asked.joinIntoString ("|"), "16");
}

TEST (PresetScannerToasts, ProgressToastsAreLegible)
{
    ScopedDefaultSkin skin;
    for (const auto* text : { "REFRESH - Old One 33.3", "EXPORT - Night Drive : Sweep A 50.0%" })
    {
        std::unique_ptr<DisplayWindow> toast (new DisplayWindow (text));
        const auto image = renderComponent (*toast);
        // More than half of the pixels must be painted, so a toast that comes out empty or mostly
        // transparent fails.
        EXPECT_GT (countPaintedPixels (image), image.getWidth() * image.getHeight() / 2);
        saveSnapshot (image, juce::String ("rescanner-toast-") + (juce::String (text).startsWith ("EXPORT") ? "export" : "refresh"));
    }
}
