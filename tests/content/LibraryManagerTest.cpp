/*
 * Runs the library against real section files and silent WAVs in the support folder. Most tests
 * prepare files, construct a library, wait for its load or scan and then read the section trees
 * under the library's lock. Destroying a loaded library writes its sections back, so inner scopes
 * stand for one session and whatever follows them reads the files or starts the next. Tests that
 * destroy a library without pumping messages check the opposite: content that was read but never
 * taken must not reach the disk.
 */
#include "content/LibraryFixture.h"
#include "content/LibraryReader.h"

#include <unistd.h>

namespace
{
    // A low rate keeps the long files small: 61 seconds are 488,000 frames.
    constexpr int rate = 8000;

    // A ValueTree is a handle to a shared node, so the tree returned is the caller's own parent,
    // not a copy.
    juce::ValueTree withChild (juce::ValueTree parent, const juce::ValueTree& child)
    {
        parent.appendChild (child, nullptr);
        return parent;
    }

    // An unreadable or absent file gives an empty block, so two missing files would compare as
    // equal.
    juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        return block;
    }
}

TEST_F (LibraryTest, SectionsSurviveARestartAndUIDsContinue)
{
    const auto shortFile = samplesDownloads().getChildFile ("Kit/snare.wav");
    const auto longFile = downloadsFolder.getChildFile ("song.wav");
    ASSERT_TRUE (writeSilentWav (shortFile, rate));
    // One second past the minute that separates tracks from samples, so this file must land in the
    // other section than the snare.
    ASSERT_TRUE (writeSilentWav (longFile, 61 * rate));

    {
        // The scope ends the first session: the destructor writes the section files that the
        // second library reads.
        LibraryManager library;
        ASSERT_TRUE (waitForScan (library));

        // Declared after the library, so the lock is released before the library that owns it is
        // destroyed.
        const juce::ScopedLock sl (library.getLock());
        const auto sample = childWithPath (library.samples, shortFile);
        ASSERT_TRUE (sample.isValid());
        EXPECT_EQ (sample["artist"].toString(), "Kit");
        // The artist comes from the folder holding the file, and the first file listed in an empty
        // library takes the first UID.
        EXPECT_EQ ((int) sample["UID"], LibraryManager::initialUID);
        EXPECT_TRUE (childWithPath (library.tracks, longFile).isValid());

        // Put into the tree directly, without a store method, to show that whatever a section
        // holds is saved with it.
        library.getSection ("Fendril").appendChild (juce::ValueTree ("Preset").setProperty ("name", "Store One", nullptr).setProperty ("id", 7, nullptr), nullptr);
        library.storePack ("Fendril", juce::ValueTree ("pack").setProperty ("id", 3, nullptr).setProperty ("name", "Core", nullptr));
    }

    for (const auto* name : { "Samples", "Tracks", "Presets", "Packs", "Settings" })
        EXPECT_TRUE (libraryFolder.getChildFile (name).existsAsFile()) << name;

    LibraryManager library;
    ASSERT_TRUE (waitForScan (library));

    const juce::ScopedLock sl (library.getLock());
    EXPECT_EQ (library.getSection ("Fendril").getChildWithProperty ("name", "Store One")["id"], juce::var (7));
    EXPECT_EQ (library.getChildTree ("Fendril").getChildWithProperty ("id", 3)["name"], juce::var ("Core"));

    // The rescan keeps one node per file and gives it a UID after the stored counter.
    EXPECT_EQ (library.samples.getNumChildren(), 1);
    EXPECT_EQ (library.tracks.getNumChildren(), 1);
    // The two files used initialUID and initialUID + 1 in the first session. The stored counter
    // therefore stands at initialUID + 2, and a lower value here would mean that counting had
    // started over.
    EXPECT_GE ((int) childWithPath (library.samples, shortFile)["UID"], LibraryManager::initialUID + 2);
}

// The section files are compared byte for byte, so even a rewrite with equal content but another
// layout would show.
TEST_F (LibraryTest, ALoadThatNeverFinishedLeavesEveryFileAsItWas)
{
    writeTreeFile (libraryFolder.getChildFile ("Presets"),
                   withChild (juce::ValueTree ("Presets"), juce::ValueTree ("Fendril")));
    writeTreeFile (libraryFolder.getChildFile ("Samples"), juce::ValueTree ("Samples").setProperty ("UID", 12345, nullptr));
    const auto presetsBefore = bytesOf (libraryFolder.getChildFile ("Presets"));
    const auto samplesBefore = bytesOf (libraryFolder.getChildFile ("Samples"));

    {
        // Destroyed before the message loop could take the loaded content.
        LibraryManager library;
        // Waits for the reader without pumping messages. The files have then been read, but the
        // library still holds empty sections, and writing those on destruction would wipe the
        // user's content.
        library.getReader()->waitForThreadToExit (5000);
    }

    EXPECT_EQ (bytesOf (libraryFolder.getChildFile ("Presets")), presetsBefore);
    EXPECT_EQ (bytesOf (libraryFolder.getChildFile ("Samples")), samplesBefore);
    EXPECT_FALSE (libraryFolder.getChildFile ("Tracks").exists()) << "an unloaded section is not written";
}

TEST_F (LibraryTest, SectionFilesAreReplacedByRenameNeverRewrittenInPlace)
{
    // Packs is the section this test changes through storePack, so its file is sure to need new
    // content at the end of the session.
    const auto file = libraryFolder.getChildFile ("Packs");
    writeTreeFile (file, juce::ValueTree ("Packs"));
    const auto oldBytes = bytesOf (file);

    // A second name for the old file's contents: a rename leaves it untouched.
    const auto alias = userSupportFolder.getChildFile ("old-packs");
    ASSERT_EQ (::link (file.getFullPathName().toRawUTF8(), alias.getFullPathName().toRawUTF8()), 0);

    {
        LibraryManager library;
        ASSERT_TRUE (waitUntilLoaded (library));
        library.storePack ("Fendril", juce::ValueTree ("pack").setProperty ("id", 1, nullptr).setProperty ("name", "A", nullptr));
    }

    EXPECT_EQ (bytesOf (alias), oldBytes);
    // Guards the check above: if nothing had been written at all, the alias would also have kept
    // its bytes.
    EXPECT_NE (bytesOf (file), oldBytes);

    // findChildFiles returns hidden files too, so a leftover whose name starts with a dot would be
    // seen here.
    for (const auto& f : libraryFolder.findChildFiles (juce::File::findFiles, false, "*"))
        EXPECT_FALSE (f.getFileName().startsWithChar ('.')) << "temporary file left: " << f.getFileName();
}

TEST_F (LibraryTest, DamagedSectionFilesLoadAsNothingAndAreWrittenAfresh)
{
    // A well-formed file is built in memory first, so that half of it can serve as the truncated
    // case.
    juce::MemoryOutputStream validStream;
    withChild (juce::ValueTree ("Samples"), juce::ValueTree ("Sample").setProperty ("path", "/x.wav", nullptr)).writeToStream (validStream);
    const auto valid = validStream.getMemoryBlock();

    const std::vector<juce::MemoryBlock> blobs {
        juce::MemoryBlock(),                                        // empty
        juce::MemoryBlock (valid.getData(), valid.getSize() / 2),   // cut short
        juce::MemoryBlock ("\x07Samples\x00\xff\xff\xff\x7f", 12),  // claims 2^31 properties
        juce::MemoryBlock (std::string (4096, '\x01').data(), 4096) // deep nonsense
    };

    // Every blob gets a full session of its own: the file is damaged before the library is
    // constructed, must load as an empty section, and has to be a readable tree again once the
    // library is gone.
    for (const auto& blob : blobs)
    {
        // The first round starts from an empty support folder, and replaceWithData needs the
        // parent folder to exist.
        libraryFolder.createDirectory();
        libraryFolder.getChildFile ("Samples").replaceWithData (blob.getData(), blob.getSize());

        {
            LibraryManager library;
            ASSERT_TRUE (waitUntilLoaded (library));
            const juce::ScopedLock sl (library.getLock());
            EXPECT_EQ (library.samples.getNumChildren(), 0);
        }

        // Read only after the scope above has closed, because the section is written by the
        // destructor.
        const auto rewritten = LibraryReader::readSectionFile (libraryFolder.getChildFile ("Samples"));
        EXPECT_TRUE (rewritten.hasType ("Samples"));
    }
}

TEST_F (LibraryTest, AFileOfAnotherRootTypeStillFillsItsSection)
{
    // The root is named differently from its section on purpose: its properties and children are
    // taken over, while its type is not.
    writeTreeFile (libraryFolder.getChildFile ("Samples"),
                   withChild (juce::ValueTree ("Whatever").setProperty ("UID", 20000, nullptr),
                              juce::ValueTree ("Sample").setProperty ("path", "/gone.wav", nullptr)));

    LibraryManager library;
    ASSERT_TRUE (waitUntilLoaded (library));
    // The stored number is the next UID to hand out, not the last one used, so the first call
    // returns 20000 itself.
    EXPECT_EQ (library.getNextUID(), 20000);
    const juce::ScopedLock sl (library.getLock());
    EXPECT_EQ (library.samples.getNumChildren(), 1);
}

TEST_F (LibraryTest, SamplesAndTracks)
{
    LibraryManager library;
    ASSERT_TRUE (waitUntilLoaded (library));

    struct Case { const char* name; juce::int64 frames; const char* section; };
    // The minute itself belongs to the tracks: 599 * 8000 / 10 gives 479,200 frames, 800 short of
    // the 480,000 that make 60 seconds. Multiplying before dividing keeps the integer exact. The
    // last two rows show that the preview suffix is matched by case, so "_p" is refused and "_P"
    // is an ordinary sample. A null section marks a file that must be refused.
    const Case cases[] {
        { "short.wav",     599 * rate / 10, "Samples" }, // 59.9 s
        { "minute.wav",    60 * rate,       "Tracks" },
        { "preview_p.wav", rate,            nullptr },   // previews are never listed
        { "upper_P.wav",   rate,            "Samples" },
    };

    for (const auto& c : cases)
    {
        const auto file = userSupportFolder.getChildFile ("in").getChildFile (c.name);
        ASSERT_TRUE (writeSilentWav (file, c.frames));
        const auto node = library.addAudioFile (file);

        const juce::ScopedLock sl (library.getLock());
        if (c.section == nullptr)
        {
            EXPECT_FALSE (node.isValid()) << c.name;
            continue;
        }

        // The node's parent tells which section took the file.
        EXPECT_EQ (node.getParent().getType().toString(), c.section) << c.name;
    }

    // A file that is absent and one that has an audio extension but no audio inside are both
    // answered with an invalid tree.
    EXPECT_FALSE (library.addAudioFile (userSupportFolder.getChildFile ("in/missing.wav")).isValid());
    userSupportFolder.getChildFile ("in/text.wav").replaceWithText ("not audio");
    EXPECT_FALSE (library.addAudioFile (userSupportFolder.getChildFile ("in/text.wav")).isValid());
}

TEST_F (LibraryTest, ListingAFileAgainKeepsOneNodeWithANewUID)
{
    LibraryManager library;
    ASSERT_TRUE (waitUntilLoaded (library));

    // The name carries a "#" and a comma because the title drops them while the name property
    // keeps them.
    const auto sampleFile = userSupportFolder.getChildFile ("in/hit #1, dry.wav");
    const auto trackFile = userSupportFolder.getChildFile ("in/song.wav");
    ASSERT_TRUE (writeSilentWav (sampleFile, rate / 2));
    ASSERT_TRUE (writeSilentWav (trackFile, 70 * rate));

    auto sample = library.addAudioFile (sampleFile);
    auto track = library.addAudioFile (trackFile);

    {
        const juce::ScopedLock sl (library.getLock());
        EXPECT_EQ (sample["title"].toString(), "hit 1 dry");
        EXPECT_EQ (sample["filename"].toString(), "hit 1 dry");
        EXPECT_EQ (sample["name"].toString(), "hit #1, dry");
        // 4,000 frames at 8,000 per second are half a second.
        EXPECT_DOUBLE_EQ ((double) sample["length"], 0.5);
        // Both titles are changed by hand, so that listing the files again reveals which section
        // refreshes them.
        sample.setProperty ("title", "renamed", nullptr);
        track.setProperty ("title", "renamed", nullptr);
    }

    // Copied out before the file is listed again: the handle points at the node in the section,
    // and the second call changes that node's UID in place.
    const auto firstUID = (int) sample["UID"];
    // ValueTree equality compares the underlying node, not its content, so this proves that no
    // second node was made.
    EXPECT_EQ (library.addAudioFile (sampleFile), sample);
    EXPECT_EQ (library.addAudioFile (trackFile), track);

    const juce::ScopedLock sl (library.getLock());
    EXPECT_EQ (library.samples.getNumChildren(), 1);
    EXPECT_EQ (library.tracks.getNumChildren(), 1);
    EXPECT_GT ((int) sample["UID"], firstUID);
    EXPECT_EQ (sample["title"].toString(), "hit 1 dry") << "a sample's title is refreshed";
    EXPECT_EQ (track["title"].toString(), "renamed") << "a track's is not";
}

TEST_F (LibraryTest, ScanRules)
{
    const auto root = samplesDownloads();
    const juce::StringArray listed { "a.wav", "loranth/b.wav", "Loranth/deeper/c.wav", "g.flac", "h.aiff" };
    // A file directly in "Loranth" is skipped, although the same spot in "loranth" and a folder
    // deeper in "Loranth" are both listed. The other two are a preview and a file with WAV content
    // under a .txt name, which is refused for its extension.
    const juce::StringArray skipped { "Loranth/d.wav", "e_p.wav", "f.txt" };
    // Files that are not WAV go through the writer that can produce the other formats.
    for (const auto& name : listed)
        ASSERT_TRUE (name.endsWith (".wav") ? writeSilentWav (root.getChildFile (name), 100) : writeSilentAudio (root.getChildFile (name), 100)) << name;
    for (const auto& name : skipped)
        ASSERT_TRUE (writeSilentWav (root.getChildFile (name), 100));

    LibraryManager library;
    ASSERT_TRUE (waitForScan (library));

    {
        const juce::ScopedLock sl (library.getLock());
        for (const auto& name : listed)
            EXPECT_TRUE (childWithPath (library.samples, root.getChildFile (name)).isValid()) << name;
        // The count rules out what the single lookups can't show: a skipped file that was listed
        // after all, or one listed twice.
        EXPECT_EQ (library.samples.getNumChildren(), listed.size());
    }

    // The downloads folder does not exist: only the recorded folders are scanned.
    EXPECT_EQ (library.getScanner()->getFolders(), juce::StringArray (root.getFullPathName()));

    // A folder added twice is recorded once and scanned once.
    downloadsFolder.createDirectory();
    library.addDirectory (root);
    library.addDirectory (root);
    EXPECT_EQ (library.getScanner()->getFolders(), juce::StringArray (root.getFullPathName(), downloadsFolder.getFullPathName()));
    // Waits again before counting, since a scan that is still running could yet add or replace
    // nodes.
    ASSERT_TRUE (waitForScan (library));

    const juce::ScopedLock sl (library.getLock());
    EXPECT_EQ (library.library.getChildWithName ("directories").getNumChildren(), 1);
    // Going over the same files again must leave the number of samples unchanged.
    EXPECT_EQ (library.samples.getNumChildren(), listed.size());
}

TEST_F (LibraryTest, FindClipBySoreIdThenByUID)
{
    LibraryManager library;
    ASSERT_TRUE (waitUntilLoaded (library));

    const auto file = userSupportFolder.getChildFile ("in/a.wav");
    ASSERT_TRUE (writeSilentWav (file, 100));
    const auto sample = library.addAudioFile (file);
    const auto uid = (int) sample["UID"];

    EXPECT_EQ (library.findClip (uid), sample);

    // An id that no node carries yields a placeholder of type "clip". It is kept in the samples,
    // so the second lookup returns the same node instead of adding another, and it does not count
    // as owned.
    const auto clip = library.findClip (555);
    EXPECT_TRUE (clip.hasType ("clip"));
    EXPECT_EQ (library.findClip (555), clip);
    EXPECT_FALSE (library.isClipOwned (555));

    {
        // A store id wins over a UID of the same value.
        const juce::ScopedLock sl (library.getLock());
        library.samples.appendChild (juce::ValueTree ("Sample").setProperty ("id", uid, nullptr), nullptr);
        // The three are the file, the placeholder for 555 and the node just added.
        EXPECT_EQ (library.samples.getNumChildren(), 3);
    }
    // Two nodes now answer to this number, one through "UID" and one through "id". The file's node
    // stands first in the section, so a single pass that accepted either property would return the
    // wrong one.
    EXPECT_NE (library.findClip (uid), sample);
    EXPECT_EQ ((int) library.findClip (uid)["id"], uid);
}

TEST_F (LibraryTest, SettingsKeepOnlyExistingFolders)
{
    const auto kept = userSupportFolder.getChildFile ("kept");
    kept.createDirectory();

    juce::ValueTree settings ("settings");
    auto list = settings.getOrCreateChildWithName ("Library", nullptr).getOrCreateChildWithName ("PathList", nullptr);
    // One good path given twice, a missing folder, a relative path and an empty one: only a single
    // entry may remain. The node type "anything" shows that the path property alone counts.
    for (const auto& path : { kept.getFullPathName(), kept.getFullPathName(), juce::String ("/no/such/folder"), juce::String ("relative"), juce::String() })
        list.appendChild (juce::ValueTree ("anything").setProperty ("path", path, nullptr), nullptr);
    writeTreeFile (libraryFolder.getChildFile ("Settings"), settings);

    {
        LibraryManager library;
        // Read without waiting for the load, so the paths must be in place when the constructor
        // returns.
        EXPECT_EQ (library.libraryPaths, juce::Array<juce::File> (kept));
    }

    // A second session over whatever the first left in the file must arrive at the same list.
    LibraryManager library;
    EXPECT_EQ (library.libraryPaths, juce::Array<juce::File> (kept));
}

TEST_F (LibraryTest, APlainFileNamedLibraryMakesWayForTheFolder)
{
    // A file under this name would keep the folder from being created, and no section could then
    // be saved.
    libraryFolder.replaceWithText ("in the way");

    {
        LibraryManager library;
        ASSERT_TRUE (waitUntilLoaded (library));
    }

    EXPECT_TRUE (libraryFolder.isDirectory());
    // The section file appears only if the folder was ready by the time the library was destroyed.
    EXPECT_TRUE (libraryFolder.getChildFile ("Presets").existsAsFile());
}

TEST_F (LibraryTest, SectionsAreChildrenOfTheLibraryInOrder)
{
    // Nothing is awaited here: the section nodes and their order have to exist from construction
    // on, before any file has been loaded.
    LibraryManager library;
    const juce::ScopedLock sl (library.getLock());
    juce::StringArray types;
    for (const auto& child : library.library)
        types.add (child.getType().toString());
    EXPECT_EQ (types.joinIntoString (","), "Packs,Presets,Samples,Tracks,directories");
    // Asking for the product's section first makes sure it exists before the next line looks it up
    // by name, as the order in which a comparison's two sides are evaluated isn't fixed.
    EXPECT_TRUE (library.getSection ("Fendril").hasType ("Fendril"));
    EXPECT_EQ (library.getSection ("Fendril"), library.presets.getChildWithName ("Fendril"));
    // The fixture creates only the support folder itself, so the library must have made this one.
    EXPECT_TRUE (userSupportFolder.getChildFile ("Samples/Downloads").isDirectory());
}

TEST_F (LibraryTest, ScannerThreadAndMessageThreadReadConcurrently)
{
    // Spreads 300 distinct file names over the folders k0 to k6; number 9, for instance, becomes
    // k2/9.wav.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE (writeSilentWav (samplesDownloads().getChildFile ("k" + juce::String (i % 7)).getChildFile (juce::String (i) + ".wav"), 50));

    LibraryManager library;
    int reads = 0;
    ASSERT_TRUE (pumpMessagesUntil ([&]
    {
        // What a screen does while the scan runs: read the section under the lock.
        {
            // The lock is held for the reading only. Keeping it through the sleep below would hold
            // up a scanner that needs it to add its nodes.
            const juce::ScopedLock sl (library.getLock());
            for (const auto& sample : library.samples)
                reads += (int) sample["UID"] > 0;
            // The first of these lookups adds a placeholder while files are being listed, and the
            // later ones must find it again. CriticalSection is re-entrant, so a call that takes
            // the lock itself can't block here.
            library.findClip (424242);
        }
        juce::Thread::sleep (1); // a screen's timer, not a spin
        auto* scanner = library.getScanner();
        return library.isLoaded() && scanner != nullptr && ! scanner->isThreadRunning();
    }, 20000));

    const juce::ScopedLock sl (library.getLock());
    EXPECT_EQ (library.samples.getNumChildren(), 301); // the files and the clip looked up
    EXPECT_GT (reads, 0);
}

TEST_F (LibraryTest, ReaderThreadStoppedEarlyWritesNothingOverTheFiles)
{
    juce::ValueTree samples ("Samples");
    // Many entries make the read long enough for the destructor to catch it partway.
    for (int i = 0; i < 20000; ++i)
        samples.appendChild (juce::ValueTree ("Sample").setProperty ("path", "/s/" + juce::String (i), nullptr), nullptr);
    writeTreeFile (libraryFolder.getChildFile ("Samples"), samples);
    writeTreeFile (libraryFolder.getChildFile ("Packs"), withChild (juce::ValueTree ("Packs"), juce::ValueTree ("Fendril")));
    const auto samplesBefore = bytesOf (libraryFolder.getChildFile ("Samples"));
    const auto packsBefore = bytesOf (libraryFolder.getChildFile ("Packs"));

    // No messages are pumped, so no attempt can take over what was read. Later attempts start from
    // the files the earlier ones left, so damage done by any of them still shows at the end.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        LibraryManager library; // destroyed at once, whatever the reader has read so far
    }

    EXPECT_EQ (bytesOf (libraryFolder.getChildFile ("Samples")), samplesBefore);
    EXPECT_EQ (bytesOf (libraryFolder.getChildFile ("Packs")), packsBefore);
}
