#include "core/PresetFileListing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace
{
    namespace fs = std::filesystem;

    class PresetFileListings : public ::testing::Test
    {
    public:
        void SetUp() override
        {
            root = juce::File::createTempFile ("listing");
            root.createDirectory();
        }

        void TearDown() override { root.deleteRecursively(); }

        juce::File write (const juce::String& relative)
        {
            const auto file = root.getChildFile (relative);
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("x");
            return file;
        }

        /** Every folder below the root dated an hour back, as a library untouched for a while is. */
        void age()
        {
            const auto past = fs::file_time_type::clock::now() - std::chrono::hours (1);
            fs::last_write_time (path (root), past);
            for (const auto& entry : fs::recursive_directory_iterator (path (root)))
                if (entry.is_directory())
                    fs::last_write_time (entry.path(), past);
        }

        static fs::path path (const juce::File& f) { return fs::path (f.getFullPathName().toStdString()); }

        juce::StringArray listed()
        {
            juce::StringArray names;
            for (const auto& f : listing.filesBelow (root))
                names.add (f.getRelativePathFrom (root));
            names.sort (false);
            return names;
        }

        juce::File root;
        PresetFileListing listing;
    };
}

// Each step changes the disk, and the listing follows it, whether the
// folders had long been still or had just changed.
TEST_F (PresetFileListings, FollowTheFilesOnDiskAtAnyDepth)
{
    write ("Core/Night.fx");
    write ("Core/readme.txt");
    write ("User/Mine.FX");
    write ("Deep/Er/Down.fx");
    write ("Top.fx");

    struct Step { const char* what; std::function<void (PresetFileListings&)> change; juce::StringArray expected; };
    const Step steps[] = {
        { "as written", [] (auto&) {}, { "Core/Night.fx", "Deep/Er/Down.fx", "Top.fx", "User/Mine.FX" } },
        { "a file added", [] (auto& t) { t.write ("Core/Dawn.fx"); }, { "Core/Dawn.fx", "Core/Night.fx", "Deep/Er/Down.fx", "Top.fx", "User/Mine.FX" } },
        { "a file deleted", [] (auto& t) { t.root.getChildFile ("Core/Night.fx").deleteFile(); }, { "Core/Dawn.fx", "Deep/Er/Down.fx", "Top.fx", "User/Mine.FX" } },
        { "a file renamed", [] (auto& t) { t.root.getChildFile ("Deep/Er/Down.fx").moveFileTo (t.root.getChildFile ("Deep/Er/Up.fx")); }, { "Core/Dawn.fx", "Deep/Er/Up.fx", "Top.fx", "User/Mine.FX" } },
        { "a new pack", [] (auto& t) { t.write ("Fresh/One.fx"); }, { "Core/Dawn.fx", "Deep/Er/Up.fx", "Fresh/One.fx", "Top.fx", "User/Mine.FX" } },
        { "a pack deleted", [] (auto& t) { t.root.getChildFile ("Deep").deleteRecursively(); }, { "Core/Dawn.fx", "Fresh/One.fx", "Top.fx", "User/Mine.FX" } },
    };

    for (const auto aged : { false, true })
    {
        for (const auto& step : steps)
        {
            step.change (*this);
            if (aged)
                age();
            EXPECT_EQ (listed(), step.expected) << step.what << (aged ? ", folders aged" : "");
        }

        root.deleteRecursively();
        root.createDirectory();
        write ("Core/Night.fx");
        write ("Core/readme.txt");
        write ("User/Mine.FX");
        write ("Deep/Er/Down.fx");
        write ("Top.fx");
    }

    // A link back to a folder above is followed once.
    fs::create_directory_symlink (path (root), path (root.getChildFile ("User/Loop")));
    EXPECT_EQ (listed(), juce::StringArray ({ "Core/Night.fx", "Deep/Er/Down.fx", "Top.fx", "User/Mine.FX" }));

    EXPECT_TRUE (listing.filesBelow (root.getChildFile ("Missing")).isEmpty());
}

// A folder that has been still for a while is not read again while its time
// stays; one that has just changed is read again whatever its time says.
TEST_F (PresetFileListings, ReadAFolderAgainOnlyWhenItsTimeMoved)
{
    write ("Core/Night.fx");
    age();
    EXPECT_EQ (listed(), juce::StringArray ({ "Core/Night.fx" }));

    // A file slipped in with the folder's time put back is not seen: the
    // folder was not read again.
    const auto core = path (root.getChildFile ("Core"));
    const auto before = fs::last_write_time (core);
    write ("Core/Hidden.fx");
    fs::last_write_time (core, before);
    EXPECT_EQ (listed(), juce::StringArray ({ "Core/Night.fx" }));

    // A folder whose time is recent is read at every call: two changes
    // within one step of its clock cannot hide the second.
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time (core, now);
    EXPECT_EQ (listed(), juce::StringArray ({ "Core/Hidden.fx", "Core/Night.fx" }));
    write ("Core/Second.fx");
    fs::last_write_time (core, now);
    EXPECT_EQ (listed(), juce::StringArray ({ "Core/Hidden.fx", "Core/Night.fx", "Core/Second.fx" }));
}

// Walks on several threads while files come and go in other folders: each
// sees every file that stayed, and none sees a file that never was (a file
// is written as a hidden temporary file renamed over it, which may be seen).
TEST_F (PresetFileListings, ConcurrentWalksOnSeveralThreadsWhileFilesChange)
{
    for (int pack = 0; pack < 8; ++pack)
    {
        for (int i = 0; i < 10; ++i)
            write ("Pack " + juce::String (pack) + "/Stays " + juce::String (i) + ".fx");
        root.getChildFile ("Busy " + juce::String (pack)).createDirectory();
    }
    age();

    std::atomic<bool> stop { false };
    std::atomic<int> wrong { 0 }, walks { 0 };

    std::vector<std::thread> walkers;
    for (int t = 0; t < 3; ++t)
        walkers.emplace_back ([&]
        {
            while (! stop)
            {
                int stays = 0;
                for (const auto& f : listing.filesBelow (root))
                {
                    const auto name = f.getFileNameWithoutExtension().trimCharactersAtStart (".");
                    if (name.startsWith ("Stays"))
                        ++stays;
                    else if (! name.startsWith ("Comes"))
                        ++wrong;
                }
                if (stays != 80)
                    ++wrong;
                ++walks;
            }
        });

    for (int i = 0; i < 200; ++i)
    {
        const auto file = write ("Busy " + juce::String (i % 8) + "/Comes " + juce::String (i) + ".fx");
        if (i % 2 == 0)
            file.deleteFile();
    }

    while (walks < 30)
        std::this_thread::yield();
    stop = true;
    for (auto& w : walkers)
        w.join();

    EXPECT_EQ (wrong.load(), 0);
    EXPECT_EQ (listed().size(), 180);
}
