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

// Names are found, letter case aside, as the disk has them after each
// change, and stepping offers them in order from any name, wrapping around,
// each once with its newest file, whether the folders had long been still or
// had just changed.
TEST_F (PresetFileListings, FindAndStepThroughNamesAsTheDiskHasThem)
{
    const auto stepped = [this] (const juce::String& from, int direction, int takeAt = -1)
    {
        juce::StringArray offered;
        const auto taken = listing.stepFrom (root, from, direction, [&] (const juce::String& name, const juce::File& file)
        {
            EXPECT_EQ (file.getFileNameWithoutExtension(), name);
            offered.add (file.getRelativePathFrom (root));
            return offered.size() == takeAt;
        });
        EXPECT_EQ (taken, takeAt > 0 && takeAt <= offered.size()) << from;
        return offered.joinIntoString (" ");
    };

    for (const auto aged : { false, true })
    {
        root.deleteRecursively();
        root.createDirectory();
        write ("Core/b.fx");
        write ("Core/D.fx");
        write ("User/a.fx");
        write ("User/C.fx");
        write ("Deep/Er/e.fx");
        if (aged)
            age();

        const auto context = aged ? "folders aged" : "folders fresh";
        EXPECT_EQ (listing.newestNamed (root, "c"), root.getChildFile ("User/C.fx")) << context;
        EXPECT_EQ (listing.newestNamed (root, "E"), root.getChildFile ("Deep/Er/e.fx")) << context;
        EXPECT_EQ (listing.newestNamed (root, "f"), juce::File()) << context;

        struct Case { const char* from; int direction; int takeAt; const char* offered; };
        const Case cases[] = {
            { "C", 1, 1, "Core/D.fx" },
            { "c", 1, 0, "Core/D.fx Deep/Er/e.fx User/a.fx Core/b.fx User/C.fx" },
            { "e", 1, 2, "User/a.fx Core/b.fx" },
            { "a", -1, 1, "Deep/Er/e.fx" },
            { "b", -1, 0, "User/a.fx Deep/Er/e.fx Core/D.fx User/C.fx Core/b.fx" },
            { "unlisted", 1, 1, "User/a.fx" },
            { "unlisted", -1, 1, "Core/D.fx" }, // the last but one
        };
        for (const auto& c : cases)
            EXPECT_EQ (stepped (c.from, c.direction, c.takeAt), c.offered) << c.from << " " << c.direction << ", " << context;

        // A name in two packs is offered once, with its newest file; a file
        // deleted or renamed leaves the index, a new pack's names join it.
        const auto older = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5);
        root.getChildFile ("User/C.fx").setLastModificationTime (older);
        write ("Fresh/c.fx");
        root.getChildFile ("Core/D.fx").deleteFile();
        root.getChildFile ("Deep/Er/e.fx").moveFileTo (root.getChildFile ("Deep/Er/g.fx"));
        if (aged)
            age();

        EXPECT_EQ (listing.newestNamed (root, "C"), root.getChildFile ("Fresh/c.fx")) << context;
        EXPECT_EQ (listing.newestNamed (root, "d"), juce::File()) << context;
        EXPECT_EQ (stepped ("a", 1, 0), "Core/b.fx Fresh/c.fx Deep/Er/g.fx User/a.fx") << context;

        root.getChildFile ("Fresh").deleteRecursively();
        if (aged)
            age();
        EXPECT_EQ (listing.newestNamed (root, "C"), root.getChildFile ("User/C.fx")) << context;
        EXPECT_EQ (stepped ("g", -1, 0), "User/C.fx Core/b.fx User/a.fx Deep/Er/g.fx") << context;
    }

    EXPECT_FALSE (listing.stepFrom (root.getChildFile ("Missing"), "a", 1, [] (const auto&, const auto&) { return true; }));
}

// Walks, look-ups and steps on several threads while files come and go in
// other folders: each sees every file that stayed, and none sees a file that never was (a file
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
                if (listing.newestNamed (root, "STAYS 3") == juce::File())
                    ++wrong;
                int offered = 0;
                listing.stepFrom (root, "Stays 3", 1, [&] (const juce::String& name, const juce::File& file)
                {
                    if (file.getFileNameWithoutExtension() != name || ! (name.startsWith ("Stays") || name.trimCharactersAtStart (".").startsWith ("Comes")))
                        ++wrong;
                    return ++offered == 20;
                });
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
