/*
 * Wipes the support folder around every test and offers helpers that poll while messages are
 * pumped. A library loads and scans in the background, so a test first waits for one of those
 * stages, then reads sections.
 */
#pragma once

#include "content/AudioScanner.h"
#include "content/LibraryManager.h"
#include "core/Shared.h"
#include "support/AudioFiles.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

/** Every library test starts from an empty maker folder. */
class LibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        /* Wiped here as well as in TearDown, since a run that died midway leaves its files behind. */
        userSupportFolder.deleteRecursively();
        userSupportFolder.createDirectory();
    }

    void TearDown() override { userSupportFolder.deleteRecursively(); }

    static bool waitUntilLoaded (LibraryManager& library)
    {
        return pumpMessagesUntil ([&] { return library.isLoaded(); }, 10000);
    }

    /** Waits for the load and the scan that follows it. */
    static bool waitForScan (LibraryManager& library)
    {
        return pumpMessagesUntil ([&]
        {
            /* A null scanner counts as not finished. */
            auto* scanner = library.getScanner();
            return library.isLoaded() && scanner != nullptr && ! scanner->isThreadRunning();
        }, 20000);
    }

    static juce::ValueTree childWithPath (const juce::ValueTree& section, const juce::File& file)
    {
        return section.getChildWithProperty ("path", file.getFullPathName());
    }

    static juce::File samplesDownloads() { return userSupportFolder.getChildFile ("Samples/Downloads"); }

    static void writeTreeFile (const juce::File& file, const juce::ValueTree& tree)
    {
        file.getParentDirectory().createDirectory();
        juce::FileOutputStream out (file);
        /* FileOutputStream opens an existing file at its end, so without rewinding and truncating
           the tree would follow the old bytes. */
        out.setPosition (0);
        out.truncate();
        tree.writeToStream (out);
    }
};
