/*
 * Builds zip archives in memory, some with bytes patched by hand, and checks what the unpacker
 * installs, refuses and leaves on disk. The fixture gives each test a fresh folder with a settings
 * file and an old preset. Refusal tests take a snapshot of that folder, run the install and
 * compare, so a half-done install shows up as a difference. The last two tests cover unpacking
 * whatever zips lie in a folder, first directly and then through the shared data object.
 */
#include "core/ZipUnpacker.h"

#include "core/MySharedData.h"
#include "core/Shared.h"
#include "support/ZerosZip.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    struct Entry
    {
        juce::String name;
        juce::String content;
        bool symbolicLink = false;
    };

    /** Writes a zip with the given stored names; link entries get the
        symbolic-link file type in their external attributes, and a 0x7f in a
        name is stored as the byte 0xe9 (a Latin-1 letter, not UTF-8). */
    void writeZip (const juce::File& zip, const std::vector<Entry>& entries)
    {
        juce::ZipFile::Builder builder;
        // Level 0 stores the bytes uncompressed, and the stream keeps its own copy of them. The
        // scan below searches the whole archive for signatures, so no entry's content may contain
        // one.
        for (const auto& e : entries)
            builder.addEntry (new juce::MemoryInputStream (e.content.toRawUTF8(), e.content.getNumBytesAsUTF8(), true), 0, e.name, juce::Time::getCurrentTime());

        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        juce::MemoryBlock data = out.getMemoryBlock();

        // Patch the central directory records (signature PK\1\2) and the
        // names there and in the local headers (PK\3\4).
        auto* bytes = static_cast<juce::uint8*> (data.getData());
        // Reads the name's length from the record and swaps bytes one for one, so lengths and
        // offsets in the archive stay valid. The same change is needed in both headers to keep the
        // two names equal.
        const auto patchName = [&] (size_t record, size_t lengthAt, size_t nameStart)
        {
            const auto length = (size_t) juce::ByteOrder::littleEndianShort (bytes + record + lengthAt);
            for (size_t k = record + nameStart; k < record + nameStart + length && k < data.getSize(); ++k)
                if (bytes[k] == 0x7f)
                    bytes[k] = 0xe9;
        };

        size_t index = 0;
        // 46 bytes is the fixed part of a central directory record, so every field read or patched
        // below lies inside the block.
        for (size_t i = 0; i + 46 <= data.getSize(); ++i)
        {
            if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 3 && bytes[i + 3] == 4)
                patchName (i, 26, 30);

            if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2)
            {
                patchName (i, 28, 46);
                // Central records come in the order the entries were added, so the running index
                // finds the entry that belongs to each.
                if (index < entries.size() && entries[index].symbolicLink)
                {
                    // The upper 16 bits hold the Unix mode: 0xA000 for a link plus 0x1FF, which is
                    // octal 777.
                    const juce::uint32 attributes = 0xA1FFu << 16; // link, rwx
                    std::memcpy (bytes + i + 38, &attributes, 4);
                }
                ++index;
            }
        }

        zip.replaceWithData (data.getData(), data.getSize());
    }

    /** Every file below a folder with its contents, for "nothing changed" checks. */
    std::map<juce::String, juce::String> snapshot (const juce::File& folder)
    {
        std::map<juce::String, juce::String> files;
        // Recursive and including hidden items, so leftover staging would show up too. Folders get
        // a marker as content, which makes an added or lost empty folder count as a change.
        for (const auto& e : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            files[e.getFile().getRelativePathFrom (folder)] = e.isDirectory() ? "<dir>" : e.getFile().loadFileAsString();
        return files;
    }

    /** Makes the central directory declare another unpacked size for the first entry. */
    void declareFirstSize (juce::MemoryBlock& zip, juce::uint32 size)
    {
        auto* bytes = static_cast<juce::uint8*> (zip.getData());
        for (size_t i = 0; i + 46 <= zip.getSize(); ++i)
        {
            if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2)
            {
                // Offset 24 of the central record is the unpacked size. The local header and the
                // data stay as they are, so the archive then contradicts itself.
                const auto le = juce::ByteOrder::swapIfBigEndian (size);
                std::memcpy (bytes + i + 24, &le, 4);
                return;
            }
        }
    }

    // Gives each test its own root folder with content that an install must either replace or
    // leave alone. The archive and the "-outside" folder are siblings of the root, so they never
    // appear in a snapshot of it.
    class ZipInstall : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            root = juce::File::createTempFile ("maker");
            root.createDirectory();
            root.getChildFile ("Settings").createDirectory();
            root.getChildFile ("Settings/user").replaceWithText ("precious");
            root.getChildFile ("Presets/Fendril/Core").createDirectory();
            root.getChildFile ("Presets/Fendril/Core/old.fx").replaceWithText ("old");
        }

        void TearDown() override
        {
            root.deleteRecursively();
            root.getSiblingFile (root.getFileName() + "-outside").deleteRecursively();
        }

        ZipUnpacker unpacker (ZipUnpacker::Limits limits = ZipUnpacker::Limits()) const
        {
            // The list names the top-level folders an archive may write to. "Settings" is left
            // out, though it exists in the root.
            return { root, { "Presets", "Samples", "Downloads", "SampleBanks" }, limits };
        }

        juce::File zipWith (const std::vector<Entry>& entries) const
        {
            // The path is the same on every call within a test, so each new archive replaces the
            // one before.
            const auto zip = root.getSiblingFile (root.getFileName() + ".zip");
            writeZip (zip, entries);
            return zip;
        }

        juce::File root;
    };
}

TEST_F (ZipInstall, InstallsTheContentFoldersPacksCarry)
{
    // Covers replacing an existing file, a name with backslashes, an entry that is only a folder,
    // and each of the allowed top folders.
    const auto zip = zipWith ({ { "Presets/Fendril/Core/old.fx", "new" },
                                { "Presets\\Fendril\\Bass\\deep.fx", "<Preset/>" },
                                { "Samples/Downloads/Kit/", "" },
                                { "Samples/Downloads/Kit/kick.wav", "RIFF" },
                                { "Downloads/API/clip.mp3", "ID3" },
                                { "SampleBanks/Piano/piano.sfz", "<region>" } });

    ASSERT_TRUE (unpacker().install (zip));
    EXPECT_EQ (root.getChildFile ("Presets/Fendril/Core/old.fx").loadFileAsString(), "new");
    EXPECT_EQ (root.getChildFile ("Presets/Fendril/Bass/deep.fx").loadFileAsString(), "<Preset/>");
    EXPECT_EQ (root.getChildFile ("Samples/Downloads/Kit/kick.wav").loadFileAsString(), "RIFF");
    EXPECT_EQ (root.getChildFile ("Downloads/API/clip.mp3").loadFileAsString(), "ID3");
    EXPECT_EQ (root.getChildFile ("SampleBanks/Piano/piano.sfz").loadFileAsString(), "<region>");

    // The search is not recursive: staging is expected only as a hidden item directly in the root.
    for (const auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
        ADD_FAILURE() << "staging left behind: " << f.getFileName();
}

TEST_F (ZipInstall, AnyRefusedEntryRefusesTheWholeArchive)
{
    const auto outside = root.getSiblingFile (root.getFileName() + "-outside");

    // The names climb out of the root, are absolute, start at a home or drive, or lie outside the
    // allowed folders. "Presets/../../up.txt" begins with an allowed folder, so checking the first
    // part alone would not do. The link is refused for its type, the last one for its bytes.
    const std::vector<Entry> hostile {
        { "../" + outside.getFileName() + "/escaped.txt", "x" },
        { "/tmp/absolute.txt", "x" },
        { "Presets/../../up.txt", "x" },
        { "Presets/link", "/etc/passwd", true },
        { "Settings/user", "overwritten" },
        { "Library/Presets", "garbage" },
        { "Updates/setup.exe", "MZ" },
        { "config.json", "{}" },
        { "crashLog", "x" },
        { "~/home.txt", "x" },
        { "C:/windows.txt", "x" },
        { "Presets/Fendril/caf\x7f.fx", "a name that is not UTF-8" },
    };

    const auto before = snapshot (root);

    for (const auto& bad : hostile)
    {
        // The good entry comes first, so an unpacker that wrote entries while still checking them
        // would leave fine.fx behind and fail the snapshot.
        const auto zip = zipWith ({ { "Presets/Fendril/Core/fine.fx", "fine" }, bad });
        EXPECT_FALSE (unpacker().install (zip)) << bad.name;
        EXPECT_EQ (snapshot (root), before) << bad.name;
    }

    EXPECT_FALSE (outside.exists());
    // An archive without entries counts as a failure, not as an install with nothing to do.
    EXPECT_FALSE (unpacker().install (zipWith ({})));
    const auto notAZip = root.getSiblingFile ("not.zip");
    notAZip.replaceWithText ("PK but not really");
    EXPECT_FALSE (unpacker().install (notAZip));
    notAZip.deleteFile();
}

TEST_F (ZipInstall, AFailureWhilePlacingPutsEverythingBack)
{
    // "Presets/Fendril/Zed" is a file, so the last entry cannot be placed
    // after the earlier ones have been.
    root.getChildFile ("Presets/Fendril/Zed").replaceWithText ("a file");
    const auto before = snapshot (root);

    // Undoing this takes two different steps: old.fx must get its former content back, and the new
    // folder "New" must go.
    const auto zip = zipWith ({ { "Presets/Fendril/Core/old.fx", "replaced" },
                                { "Presets/Fendril/New/a.fx", "a" },
                                { "Presets/Fendril/Zed/z.fx", "z" } });

    EXPECT_FALSE (unpacker().install (zip));
    EXPECT_EQ (snapshot (root), before);
}

TEST_F (ZipInstall, AnArchivePastItsLimitsIsRefusedWithoutWritingIt)
{
    ZipUnpacker::Limits limits;
    // 4 MiB plus 1000 bytes is 4195304. The first case below needs 46 * 10 + 4 * 1048576 = 4194764
    // and just fits, while five files of 1 MiB need 5242880 and do not.
    limits.totalBytes = (4 << 20) + 1000;
    limits.entries = 50;
    limits.ratio = 100.0;
    limits.ratioFloorBytes = 1 << 20;

    using Entries = std::vector<std::pair<juce::String, juce::int64>>;
    const auto files = [] (int count, juce::int64 size)
    {
        Entries e;
        for (int i = 0; i < count; ++i)
            e.push_back ({ "Presets/Fendril/Big/" + juce::String (i) + ".fx", size });
        return e;
    };

    // A declared size of -1 leaves the archive as built; any other value is written over the first
    // entry's size.
    struct Case { const char* what; Entries entries; juce::int64 declared = -1; bool installs = false; };
    const Case cases[] = {
        { "at every limit", [&] { auto e = files (46, 10); for (auto& f : files (4, 1 << 20)) e.push_back ({ f.first + "x", f.second }); return e; }(), -1, true },
        { "too many entries", files (51, 10) },
        { "too much in all", files (5, 1 << 20) },
        { "a bomb: a small entry that unpacks a thousandfold", files (1, 8 << 20) },
        { "an entry that unpacks to more than it declares", files (1, 64 << 10), 1000 },
    };

    for (const auto& c : cases)
    {
        auto data = ZerosZip::make (c.entries);
        if (c.declared >= 0)
            declareFirstSize (data, (juce::uint32) c.declared);
        const auto zip = root.getSiblingFile (root.getFileName() + ".zip");
        zip.replaceWithData (data.getData(), data.getSize());

        const auto before = snapshot (root);
        // This check goes by the sizes the archive declares, so the entry that understates its
        // size passes here. Only the install, which really unpacks it, can refuse it.
        EXPECT_EQ (unpacker (limits).isWithinLimits (zip), c.installs || c.declared >= 0) << c.what;
        EXPECT_EQ (unpacker (limits).install (zip), c.installs) << c.what;
        if (! c.installs)
            EXPECT_EQ (snapshot (root), before) << c.what;

        for (const auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
            ADD_FAILURE() << c.what << ": staging left behind: " << f.getFileName();
        // The first case does install, so its files are removed to give the next case the same
        // starting point.
        root.getChildFile ("Presets/Fendril/Big").deleteRecursively();
    }
}

TEST (ZipUnpacker, OnlyLowerCaseZipsDirectlyInTheFolder)
{
    const auto root = juce::File::createTempFile ("maker");
    // createTempFile only picks a path; creating "sub" also creates the root above it.
    root.getChildFile ("sub").createDirectory();

    writeZip (root.getChildFile ("UPPER.ZIP"), { { "a.txt", "a" } });
    writeZip (root.getChildFile ("sub/nested.zip"), { { "b.txt", "b" } });
    writeZip (root.getChildFile ("lower.zip"), { { "c.txt", "c" } });

    // With an empty folder list a file may land directly in the root, as c.txt does.
    ZipUnpacker (root, {}).unpackAll();

    EXPECT_TRUE (root.getChildFile ("UPPER.ZIP").existsAsFile());
    EXPECT_FALSE (root.getChildFile ("a.txt").exists());
    EXPECT_TRUE (root.getChildFile ("sub/nested.zip").existsAsFile());
    EXPECT_FALSE (root.getChildFile ("b.txt").exists());
    EXPECT_FALSE (root.getChildFile ("lower.zip").exists());
    EXPECT_EQ (root.getChildFile ("c.txt").loadFileAsString(), "c");

    root.deleteRecursively();
}

TEST (ZipUnpacker, SharedDataInstallsPacksButNeverOverTheUserFile)
{
    settingsFolder.createDirectory();
    // Starts without a user file, so whatever is there afterwards was written during this test.
    settingsFolder.getChildFile ("user").deleteFile();

    writeZip (userSupportFolder.getChildFile ("good.zip"), { { "Presets/Fendril/Core/x.fx", "<Preset/>" } });
    writeZip (userSupportFolder.getChildFile ("bad.zip"), {
        { "Presets/Fendril/Core/y.fx", "<Preset/>" },
        { "Settings/user", "garbage" },
    });

    {
        // The archives must be in place before this line, since making the shared object is what
        // unpacks them. The inner block lets go of it again before the files are checked.
        juce::SharedResourcePointer<MySharedData> data;
        EXPECT_EQ (data->userData.getType().toString(), "userData");
    }

    EXPECT_TRUE (presetsFolder.getChildFile ("Fendril/Core/x.fx").existsAsFile());
    EXPECT_FALSE (presetsFolder.getChildFile ("Fendril/Core/y.fx").exists());
    EXPECT_NE (settingsFolder.getChildFile ("user").loadFileAsString(), "garbage");
    EXPECT_FALSE (userSupportFolder.getChildFile ("good.zip").exists());
    // A refused archive is removed as well, so it is not tried again at the next start.
    EXPECT_FALSE (userSupportFolder.getChildFile ("bad.zip").exists());
}
