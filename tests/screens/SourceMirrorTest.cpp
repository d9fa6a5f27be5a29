#include "screens/SourceMirror.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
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
            EXPECT_TRUE (snapshot[(size_t) i].original == source.getChild (i)) << what << " at " << i;
            EXPECT_TRUE (snapshot[(size_t) i].copy.isEquivalentTo (source.getChild (i))) << what << " at " << i;
            EXPECT_FALSE (snapshot[(size_t) i].copy == source.getChild (i)) << what << ": a copy, not the entry";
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

// A snapshot after a change costs the same in a small library and a large
// one: the entries it did not touch are shared with the snapshot before, not
// handed out again one by one.
TEST (SourceMirror, ASnapshotAfterAChangeHoldsNoNewHandleToMostEntries)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::ValueTree&)> change;
    };

    const Case cases[] = {
        { "a property of one entry", [] (juce::ValueTree& s) { s.getChild (5000).setProperty ("dirty", true, nullptr); } },
        { "one entry dropped near the start", [] (juce::ValueTree& s) { s.removeChild (3, nullptr); } },
        { "one entry inserted near the start", [] (juce::ValueTree& s) { s.addChild (juce::ValueTree ("Preset", { { "name", "Early" } }), 2, nullptr); } },
        { "one entry appended", [] (juce::ValueTree& s) { s.appendChild (juce::ValueTree ("Preset", { { "name", "New" } }), nullptr); } },
        { "an entry moved across the library", [] (juce::ValueTree& s) { s.moveChild (10, 9000, nullptr); } },
    };

    constexpr int size = 10000;
    juce::CriticalSection lock;
    for (const auto& c : cases)
    {
        auto source = makeSource (size);
        SourceMirror mirror (source, lock);
        const auto before = mirror.snapshot();

        std::vector<int> counts;
        for (const auto& e : *before)
            counts.push_back (e.copy.getReferenceCount());

        c.change (source);
        const auto after = mirror.snapshot();
        EXPECT_EQ ((int) after->size(), source.getNumChildren()) << c.what;

        int handedOut = 0;
        size_t i = 0;
        for (const auto& e : *before)
            if (e.copy.getReferenceCount() > counts[i++])
                ++handedOut;

        EXPECT_LT (handedOut, size / 10) << c.what;
    }
}

// However the changes fall (runs of insertions in one place, removals that
// empty a stretch, moves), snapshots keep the source's order, and a pass over
// one finds what a pass over a fresh copy finds.
TEST (SourceMirror, SnapshotsFollowLongRunsOfChanges)
{
    juce::CriticalSection lock;
    auto source = makeSource (1500);
    SourceMirror mirror (source, lock);
    juce::Random random (7);
    auto kept = mirror.snapshot(); // keeps chunks shared between snapshots

    for (int step = 0; step < 60; ++step)
    {
        const auto n = source.getNumChildren();
        switch (step % 5)
        {
            case 0: // a run of insertions at one place
                for (int i = 0; i < 200; ++i)
                    source.addChild (juce::ValueTree ("Preset", { { "name", "In " + juce::String (step) + "." + juce::String (i) }, { "pack", "Inserted" } }), n / 3, nullptr);
                break;
            case 1: // a stretch removed
                for (int i = 0; i < 300 && source.getNumChildren() > 1; ++i)
                    source.removeChild (juce::jmin (700, source.getNumChildren() - 1), nullptr);
                break;
            case 2:
                source.moveChild (random.nextInt (n), random.nextInt (n), nullptr);
                source.moveChild (n - 1, 0, nullptr);
                break;
            case 3:
                for (int i = 0; i < 20; ++i)
                    source.getChild (random.nextInt (n)).setProperty ("pack", "Changed", nullptr);
                break;
            default:
                source.appendChild (juce::ValueTree ("Preset", { { "name", "Last " + juce::String (step) }, { "pack", "Pack 1" } }), nullptr);
                break;
        }

        const auto snapshot = mirror.snapshot();
        expectMirrors (*snapshot, source, ("step " + juce::String (step)).toRawUTF8());
        if (step % 7 == 0)
            kept = snapshot;
    }

    const auto names = [] (const LocalLibrarySearch::Outcome& o)
    {
        juce::StringArray all;
        for (const auto& pack : o.packs)
            for (const auto& e : pack.getChildWithName ("presets"))
                all.add (pack["name"].toString() + "/" + e["name"].toString());
        return all;
    };

    const auto never = [] { return false; };
    const auto mirrored = LocalLibrarySearch::run (*mirror.snapshot(), "1", {}, never);
    const auto fresh = LocalLibrarySearch::run (*LocalLibrarySearch::takeSnapshot (source), "1", {}, never);
    EXPECT_EQ (names (mirrored), names (fresh));
    EXPECT_GT (names (fresh).size(), 100);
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
    EXPECT_TRUE ((*snapshot)[2].copy.hasProperty ("owned")) << "changed behind the slices' place";
}

// A mirror about to go hands its copies over a run of entries at a time, each
// once; a copy that a snapshot still holds stays in that snapshot, and the
// source's changes meanwhile are no longer followed.
TEST (SourceMirror, CopiesAreHandedOverInRunsAndTheSourceIsNoLongerFollowed)
{
    for (const bool snapshotHeld : { false, true })
    {
        SCOPED_TRACE (snapshotHeld ? "a snapshot still held" : "no snapshot held");
        juce::CriticalSection lock;
        auto source = makeSource (3000);
        SourceMirror mirror (source, lock);
        auto snapshot = mirror.snapshot();
        if (! snapshotHeld)
            snapshot.reset();

        std::vector<juce::ValueTree> copies;
        int calls = 1;
        while (! mirror.handOverCopies (copies, 0.0))
        {
            ++calls;
            ASSERT_LT (calls, 3000) << "every call hands something over";

            if (calls == 2)
                source.addChild (juce::ValueTree ("Preset", { { "name", "Late" } }), 0, nullptr);
        }

        EXPECT_GT (calls, 2) << "a call of no time hands over a run, not all";
        EXPECT_TRUE (mirror.handOverCopies (copies, 0.0)) << "nothing left";

        std::set<juce::String> names;
        for (const auto& copy : copies)
        {
            ASSERT_TRUE (copy.isValid());
            names.insert (copy["name"].toString());
        }
        EXPECT_EQ (copies.size(), 3000u) << "each copy once, and none of the late entry";
        EXPECT_EQ (names.size(), 3000u);
        EXPECT_EQ (names.count ("Late"), 0u);

        if (snapshotHeld)
        {
            ASSERT_EQ (snapshot->size(), 3000u);
            for (const auto& entry : *snapshot)
                EXPECT_TRUE (entry.copy.isValid() && entry.copy.isEquivalentTo (entry.original)) << "a copy the snapshot holds stays";
        }
    }
}

// The scanner may change the source on its thread, under the library's lock,
// while a closing screen's mirror hands its copies over: each change is
// either mirrored and handed over, or comes after the mirror stopped
// following and is left alone.
TEST (SourceMirror, CopiesAreHandedOverWhileAnotherThreadChangesTheSourceUnderTheLibraryLock)
{
    juce::CriticalSection lock;
    auto source = makeSource (2000);
    SourceMirror mirror (source, lock);
    mirror.snapshot();
    std::atomic<bool> started { false }, done { false };

    std::thread scanner ([&]
    {
        for (int i = 0; i < 300; ++i)
        {
            const juce::ScopedLock sl (lock);
            source.appendChild (juce::ValueTree ("Preset", { { "name", "Scanned " + juce::String (i) } }), nullptr);
            source.getChild (i).setProperty ("length", i, nullptr);
            started = true;
        }
        done = true;
    });

    while (! started)
        std::this_thread::yield();

    std::vector<juce::ValueTree> copies;
    while (! mirror.handOverCopies (copies, 0.0))
        std::this_thread::yield();
    scanner.join();

    // An entry changed before the mirror stopped following has no copy to hand over.
    std::set<juce::String> names;
    for (const auto& copy : copies)
    {
        ASSERT_TRUE (copy.isValid());
        names.insert (copy["name"].toString());
    }
    EXPECT_EQ (names.size(), copies.size()) << "each copy once";
    EXPECT_GE (copies.size(), 2000u - 300u);
    EXPECT_LE (copies.size(), 2000u + 300u);
    EXPECT_TRUE (mirror.handOverCopies (copies, 0.0));
}
