#include "core/ZipUnpacker.h"

#include "core/MySharedData.h"
#include "core/Shared.h"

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
        symbolic-link file type in their external attributes. */
    void writeZip (const juce::File& zip, const std::vector<Entry>& entries)
    {
        juce::ZipFile::Builder builder;
        for (const auto& e : entries)
            builder.addEntry (new juce::MemoryInputStream (e.content.toRawUTF8(), e.content.getNumBytesAsUTF8(), true), 0, e.name, juce::Time::getCurrentTime());

        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        juce::MemoryBlock data = out.getMemoryBlock();

        // Patch the central directory records (signature PK\1\2).
        auto* bytes = static_cast<juce::uint8*> (data.getData());
        size_t index = 0;
        for (size_t i = 0; i + 46 <= data.getSize(); ++i)
        {
            if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2)
            {
                if (index < entries.size() && entries[index].symbolicLink)
                {
                    const juce::uint32 attributes = 0xA1FFu << 16; // link, rwx
                    std::memcpy (bytes + i + 38, &attributes, 4);
                }
                ++index;
            }
        }

        zip.replaceWithData (data.getData(), data.getSize());
    }
}

TEST (ZipUnpacker, ExtractsRegularFilesAndRefusesHostileEntries)
{
    const auto root = juce::File::createTempFile ("maker");
    root.createDirectory();
    const auto protectedFolder = root.getChildFile ("Settings");
    protectedFolder.createDirectory();
    protectedFolder.getChildFile ("user").replaceWithText ("precious");

    const auto outside = root.getSiblingFile (root.getFileName() + "-outside");

    writeZip (root.getChildFile ("pack.zip"), {
        { "Presets/Fendril/Pack/good.fx", "<Preset/>" },
        { "../" + outside.getFileName() + "/escaped.txt", "x" },
        { "/tmp/absolute.txt", "x" },
        { "Presets/../../up.txt", "x" },
        { "link", "/etc/passwd", true },
        { "Settings/user", "overwritten" },
        { "second.txt", "still extracted" },
    });

    ZipUnpacker (root, { protectedFolder }).unpackAll();

    EXPECT_EQ (root.getChildFile ("Presets/Fendril/Pack/good.fx").loadFileAsString(), "<Preset/>");
    EXPECT_EQ (root.getChildFile ("second.txt").loadFileAsString(), "still extracted");
    EXPECT_FALSE (outside.exists());
    EXPECT_FALSE (juce::File ("/tmp/absolute.txt").existsAsFile() && juce::File ("/tmp/absolute.txt").loadFileAsString() == "x");
    EXPECT_FALSE (root.getParentDirectory().getChildFile ("up.txt").exists());
    EXPECT_FALSE (root.getChildFile ("link").exists());
    EXPECT_FALSE (root.getChildFile ("link").isSymbolicLink());
    EXPECT_EQ (protectedFolder.getChildFile ("user").loadFileAsString(), "precious");
    EXPECT_FALSE (root.getChildFile ("pack.zip").exists()) << "the zip is deleted after unpacking";

    root.deleteRecursively();
}

TEST (ZipUnpacker, OnlyLowerCaseZipsDirectlyInTheFolder)
{
    const auto root = juce::File::createTempFile ("maker");
    root.getChildFile ("sub").createDirectory();

    writeZip (root.getChildFile ("UPPER.ZIP"), { { "a.txt", "a" } });
    writeZip (root.getChildFile ("sub/nested.zip"), { { "b.txt", "b" } });
    writeZip (root.getChildFile ("lower.zip"), { { "c.txt", "c" } });

    ZipUnpacker (root, {}).unpackAll();

    EXPECT_TRUE (root.getChildFile ("UPPER.ZIP").existsAsFile());
    EXPECT_FALSE (root.getChildFile ("a.txt").exists());
    EXPECT_TRUE (root.getChildFile ("sub/nested.zip").existsAsFile());
    EXPECT_FALSE (root.getChildFile ("b.txt").exists());
    EXPECT_FALSE (root.getChildFile ("lower.zip").exists());
    EXPECT_EQ (root.getChildFile ("c.txt").loadFileAsString(), "c");

    root.deleteRecursively();
}

TEST (ZipUnpacker, SharedDataUnpacksIntoTheMakerFolderButNeverOverTheUserFile)
{
    settingsFolder.createDirectory();
    settingsFolder.getChildFile ("user").deleteFile();

    writeZip (userSupportFolder.getChildFile ("pack.zip"), {
        { "Presets/Fendril/Core/x.fx", "<Preset/>" },
        { "Settings/user", "garbage" },
        { "Library/Presets", "garbage" },
    });

    {
        juce::SharedResourcePointer<MySharedData> data;
        EXPECT_EQ (data->userData.getType().toString(), "userData");
    }

    EXPECT_TRUE (presetsFolder.getChildFile ("Fendril/Core/x.fx").existsAsFile());
    EXPECT_FALSE (libraryFolder.getChildFile ("Presets").exists());
    EXPECT_NE (settingsFolder.getChildFile ("user").loadFileAsString(), "garbage");
    EXPECT_FALSE (userSupportFolder.getChildFile ("pack.zip").exists());
}
