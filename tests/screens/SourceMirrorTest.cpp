#include "screens/SourceMirror.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
    juce::ValueTree makeSource (int count)
    {
        juce::ValueTree source ("presets");
        for (int i = 0; i < count; ++i)
            source.appendChild (juce::ValueTree ("Preset", { { "name", "Preset " + juce::String (i) }, { "pack", "Pack " + juce::String (i % 7) } }), nullptr);
        return source;
    }

    /** The snapshot holds an equivalent copy of every child of the source, in order. */
    void expectMirrors (const LocalLibrarySearch::Snapshot& snapshot, const juce::ValueTree& source, const char* what)
    {
        ASSERT_EQ ((int) snapshot.size(), source.getNumChildren()) << what;
        for (int i = 0; i < source.getNumChildren(); ++i)
        {
            EXPECT_TRUE (snapshot.entries[(size_t) i].original == source.getChild (i)) << what << " at " << i;
            EXPECT_TRUE (snapshot.entries[(size_t) i].copy.isEquivalentTo (source.getChild (i))) << what << " at " << i;
            EXPECT_FALSE (snapshot.entries[(size_t) i].copy == source.getChild (i)) << what << ": a copy, not the entry";
        }
    }

    /** How many entries of after share their copy with an entry of before. */
    int sharedCopies (const LocalLibrarySearch::Snapshot& before, const LocalLibrarySearch::Snapshot& after)
    {
        int shared = 0;
        for (const auto& a : after)
            for (const auto& b : before)
                if (a.copy == b.copy)
                    ++shared;
        return shared;
    }
}

TEST (SourceMirror, ASnapshotAfterAChangeCopiesOnlyTheEntriesItTouched)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::ValueTree&)> change;
        int expectedShared; // of 40 entries
    };

    const Case cases[] = {
        { "nothing", [] (juce::ValueTree&) {}, 40 },
        { "a property of one entry (a preset marked modified)", [] (juce::ValueTree& s) { s.getChild (5).setProperty ("dirty", true, nullptr); }, 39 },
        { "a child of one entry", [] (juce::ValueTree& s) { s.getChild (9).appendChild (juce::ValueTree ("asset"), nullptr); }, 39 },
        { "one entry appended (a preset saved)", [] (juce::ValueTree& s) { s.appendChild (juce::ValueTree ("Preset", { { "name", "New" } }), nullptr); }, 40 },
        { "one entry inserted", [] (juce::ValueTree& s) { s.addChild (juce::ValueTree ("Preset", { { "name", "Early" } }), 3, nullptr); }, 40 },
        { "one entry dropped (a stale entry)", [] (juce::ValueTree& s) { s.removeChild (17, nullptr); }, 39 },
        { "two entries swapped", [] (juce::ValueTree& s) { s.moveChild (2, 30, nullptr); }, 40 },
        { "every entry changed (a sync)", [] (juce::ValueTree& s) { for (auto c : s) c.setProperty ("path", "/p", nullptr); }, 0 },
    };

    juce::CriticalSection lock;
    for (const auto& c : cases)
    {
        auto source = makeSource (40);
        SourceMirror mirror (source, lock);
        const auto before = mirror.snapshot();
        expectMirrors (*before, source, c.what);

        c.change (source);
        const auto after = mirror.snapshot();
        expectMirrors (*after, source, c.what);
        EXPECT_EQ (sharedCopies (*before, *after), c.expectedShared) << c.what;

        // Nothing since: the same snapshot.
        EXPECT_EQ (mirror.snapshot(), after) << c.what;
    }
}

TEST (SourceMirror, ChangesMadeOnAnotherThreadUnderTheLibraryLockAreMirrored)
{
    juce::CriticalSection lock;
    auto source = makeSource (200);
    SourceMirror mirror (source, lock);
    std::atomic<bool> done { false };

    // As the scanner lists samples: on its own thread, under the library's lock.
    std::thread scanner ([&]
    {
        for (int i = 0; i < 300; ++i)
        {
            const juce::ScopedLock sl (lock);
            if (i % 3 == 0)
                source.appendChild (juce::ValueTree ("Preset", { { "name", "Scanned " + juce::String (i) } }), nullptr);
            else if (i % 3 == 1)
                source.getChild (i % source.getNumChildren()).setProperty ("length", i, nullptr);
            else
                source.removeChild (0, nullptr);
        }
        done = true;
    });

    while (! done)
        EXPECT_GT (mirror.snapshot()->size(), 0u);
    scanner.join();

    const juce::ScopedLock sl (lock);
    expectMirrors (*mirror.snapshot(), source, "after the scan");
}

// A new mirror of a large library makes its copies a slice at a time; entries
// that change between slices, before or after the slices' place, are copied
// again, and the snapshot afterwards copies nothing more.
TEST (SourceMirror, CopiesAreMadeInSlicesThatFollowChangesBetweenThem)
{
    juce::CriticalSection lock;
    auto source = makeSource (3000);
    SourceMirror mirror (source, lock);

    int slices = 0;
    while (! mirror.copySlice (0.0))
    {
        ++slices;
        ASSERT_LT (slices, 3000) << "every slice copies something";

        // Changes land between slices: one behind the slices' place, one ahead, one new.
        if (slices == 5)
        {
            source.getChild (1).setProperty ("owned", true, nullptr);
            source.getChild (2900).setProperty ("owned", true, nullptr);
            source.addChild (juce::ValueTree ("Preset", { { "name", "Early" } }), 0, nullptr);
        }
    }

    EXPECT_GT (slices, 10) << "a slice of no time makes a few copies, not all";
    EXPECT_TRUE (mirror.copySlice (0.0)) << "nothing left to copy";

    const auto snapshot = mirror.snapshot();
    expectMirrors (*snapshot, source, "after the slices");
    EXPECT_TRUE (snapshot->entries[2].copy.hasProperty ("owned")) << "changed behind the slices' place";
}
