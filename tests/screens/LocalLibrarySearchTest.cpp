/*
 * Runs the local search over hand-made entry trees and checks which entries land in which pack
 * list. A source tree becomes a snapshot, the snapshot is run against a text, and the outcome
 * carries the pack tree, the stale entries and whether the pass got to its end. Tests that stop a
 * pass or reuse a snapshot make the two calls themselves instead of going through the helper.
 * Packs and entries are compared as ordered name lists, so order is part of what is checked. The
 * last test hands a finished pass on to the merge with store results.
 */
#include "core/Shared.h"
#include "screens/LocalLibrarySearch.h"
#include "screens/SearchResults.h"

#include <gtest/gtest.h>

// The local pass over a snapshot of library entries, without any screen.
namespace
{
    // A key left out here is truly absent, which differs from an empty value: a "pack" of "" is
    // listed under User, while an entry without the key is not listed at all.
    juce::ValueTree entry (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        juce::ValueTree e ("Preset");
        for (const auto& [key, value] : properties)
            e.setProperty (key, value, nullptr);
        return e;
    }

    // The stop callback answers false throughout, so the pass runs to its end. The snapshot handle
    // is local, so the outcome has to be usable after it is gone.
    LocalLibrarySearch::Outcome search (const juce::ValueTree& source, const juce::String& text,
                                        const juce::File& downloads = downloadsFolder)
    {
        const auto snapshot = LocalLibrarySearch::takeSnapshot (source);
        return LocalLibrarySearch::run (*snapshot, text, downloads, [] { return false; });
    }

    juce::StringArray namesIn (const juce::ValueTree& packs, const juce::String& pack)
    {
        juce::StringArray names;
        // An unknown pack gives an invalid tree, whose loop runs zero times. A missing pack and an
        // empty one therefore both read as an empty array; packNames tells them apart.
        for (const auto& e : packs.getChildWithProperty ("name", pack).getChildWithName ("presets"))
            names.add (e["name"].toString());
        return names;
    }

    juce::StringArray packNames (const juce::ValueTree& packs)
    {
        juce::StringArray names;
        for (const auto& p : packs)
            names.add (p["name"].toString());
        return names;
    }

    struct TempFolder
    {
        // createTempFile only picks an unused name and creates nothing, so the folder is made
        // here. The member is initialised before this body runs, although it is declared below it.
        // The destructor cleans up even when an ASSERT leaves the test early.
        TempFolder() { folder.createDirectory(); }
        ~TempFolder() { folder.deleteRecursively(); }
        juce::File folder = juce::File::createTempFile ("local-search");
    };
}

TEST (LocalLibrarySearch, MatchesAWholeSubstringOfNamePackTitleOrProducerIgnoringCase)
{
    const auto e = entry ({ { "name", "Deep Bass" }, { "pack", "Core" }, { "title", "Low End" }, { "producer", "ana rossi" } });

    // The text is taken as one piece, not as separate words: "bass deep" fails although both words
    // occur, and the second space in "ana  rossi" is enough to miss the producer.
    const std::pair<const char*, bool> cases[] = {
        { "", true }, { "BASS", true }, { "deep bass", true }, { "bass deep", false }, { "core", true },
        { "low end", true }, { "ANA ROSSI", true }, { "ana  rossi", false }, { "pad", false } };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (LocalLibrarySearch::matches (e, text), expected) << text;

    EXPECT_FALSE (LocalLibrarySearch::matches (juce::ValueTree ("Preset"), "a")); // missing keys match nothing
}

TEST (LocalLibrarySearch, ListsEveryMatchInAllAndInItsPackWithUserForAnEmptyPack)
{
    juce::ValueTree source ("presets");
    source.appendChild (entry ({ { "name", "Bass One" }, { "pack", "Core" }, { "id", 1 } }), nullptr);
    source.appendChild (entry ({ { "name", "Pad" }, { "pack", "Core" }, { "id", 2 } }), nullptr);
    source.appendChild (entry ({ { "name", "My Bass" }, { "pack", "" }, { "id", 3 } }), nullptr);
    source.appendChild (entry ({ { "name", "Loose Bass" }, { "id", 4 } }), nullptr); // no pack key: never listed
    source.appendChild (entry ({ { "name", "Bass Two" }, { "pack", "Night" }, { "id", 5 } }), nullptr);

    // Four names contain "bass", but Loose Bass has no pack key, so All holds three. The packs
    // follow in the order of their first match: Core, then User for the empty pack, then Night.
    const auto outcome = search (source, "bass");

    EXPECT_TRUE (outcome.complete);
    EXPECT_EQ (packNames (outcome.packs), juce::StringArray ({ "All", "Core", "User", "Night" }));
    EXPECT_EQ ((int) outcome.packs.getChild (0)["id"], -1);
    EXPECT_EQ (namesIn (outcome.packs, "All"), juce::StringArray ({ "Bass One", "My Bass", "Bass Two" }));
    EXPECT_EQ (namesIn (outcome.packs, "Core"), juce::StringArray ({ "Bass One" }));
    EXPECT_EQ (namesIn (outcome.packs, "User"), juce::StringArray ({ "My Bass" }));
    // Core, User and Night are counted; All is not among the new packs.
    EXPECT_EQ (outcome.newPacks.size(), 3);

    // Entries are copies: the results never change the library.
    outcome.packs.getChild (1).getChildWithName ("presets").getChild (0).setProperty ("name", "changed", nullptr);
    EXPECT_EQ (source.getChild (0)["name"].toString(), "Bass One");

    // A search without a match still yields the All pack with nothing in it, so readers can rely
    // on a first child.
    const auto none = search (source, "zzz");
    EXPECT_EQ (packNames (none.packs), juce::StringArray ({ "All" }));
    EXPECT_EQ (none.packs.getChild (0).getChildWithName ("presets").getNumChildren(), 0);
}

TEST (LocalLibrarySearch, AFileBelowTheDownloadsFolderIsListedUnderItsFolder)
{
    juce::ValueTree source ("Samples");
    // The direct parent folder names the pack: Store/Drums/kick.wav goes to Drums, neither to
    // Store nor to its own "Whatever". The file need not exist, since the entry has an id.
    const auto drums = downloadsFolder.getChildFile ("Store").getChildFile ("Drums").getChildFile ("kick.wav");
    source.appendChild (entry ({ { "name", "kick" }, { "pack", "Whatever" }, { "path", drums.getFullPathName() }, { "id", 9 } }), nullptr);
    // A relative path does not lie below the downloads folder, so this entry keeps the pack it was
    // stored with.
    source.appendChild (entry ({ { "name", "odd" }, { "pack", "Kept" }, { "path", "relative/odd.wav" }, { "id", 10 } }), nullptr);

    const auto outcome = search (source, {});
    EXPECT_EQ (packNames (outcome.packs), juce::StringArray ({ "All", "Drums", "Kept" }));
}

TEST (LocalLibrarySearch, ReportsStaleEntriesWithoutIdAndStillListsThemInThatPass)
{
    TempFolder temp;
    const auto present = temp.folder.getChildFile ("here.fx");
    ASSERT_TRUE (present.replaceWithText ("x"));

    juce::ValueTree source ("presets");
    // A ValueTree is a handle to a shared node, so this variable and the child appended next are
    // the same node. The later comparison with the stale list is therefore by identity, not by
    // content.
    const auto gone = entry ({ { "name", "Gone" }, { "pack", "User" }, { "path", temp.folder.getChildFile ("gone.fx").getFullPathName() } });
    source.appendChild (gone, nullptr);
    source.appendChild (entry ({ { "name", "Here" }, { "pack", "User" }, { "path", present.getFullPathName() } }), nullptr);
    // This path exists but is a folder. Only a file keeps an entry without an id from being stale,
    // so this one is reported as well.
    source.appendChild (entry ({ { "name", "Folder" }, { "pack", "User" }, { "path", temp.folder.getFullPathName() } }), nullptr);
    source.appendChild (entry ({ { "name", "Store" }, { "pack", "User" }, { "id", 7 } }), nullptr); // an id is never stale

    const auto outcome = search (source, {});

    ASSERT_EQ (outcome.stale.size(), 2);
    EXPECT_EQ (outcome.stale[0], gone); // the library's own node, for the message thread to drop
    EXPECT_EQ (outcome.stale[1][juce::Identifier ("name")].toString(), "Folder");
    EXPECT_EQ (namesIn (outcome.packs, "All").size(), 4);
    EXPECT_EQ (source.getNumChildren(), 4); // the pass itself removes nothing
}

TEST (LocalLibrarySearch, APackListHoldsEachIdAndEachNameOnceWhileAllHoldsEveryMatch)
{
    juce::ValueTree source ("presets");
    // Only "A copy" (id 1 again) and the second B (name again) stay out of User, which leaves four
    // of the six. All repeats no such check and keeps six.
    source.appendChild (entry ({ { "name", "A" }, { "pack", "User" }, { "id", 1 } }), nullptr);
    source.appendChild (entry ({ { "name", "A copy" }, { "pack", "User" }, { "id", 1 } }), nullptr); // same id
    source.appendChild (entry ({ { "name", "B" }, { "pack", "User" }, { "id", "2" } }), nullptr);
    source.appendChild (entry ({ { "name", "B" }, { "pack", "User" }, { "id", 3 } }), nullptr);  // same name
    // Presets without a store id are told apart by name: every one reaches its pack.
    source.appendChild (entry ({ { "name", "Mine 1" }, { "pack", "User" }, { "path", "" } }), nullptr);
    source.appendChild (entry ({ { "name", "Mine 2" }, { "pack", "User" }, { "path", "" } }), nullptr);

    const auto outcome = search (source, {});
    EXPECT_EQ (namesIn (outcome.packs, "User"), juce::StringArray ({ "A", "B", "Mine 1", "Mine 2" }));
    EXPECT_EQ (namesIn (outcome.packs, "All").size(), 6);
}

TEST (LocalLibrarySearch, AskedToStopItEndsBeforeTheNextEntry)
{
    juce::ValueTree source ("presets");
    for (int i = 0; i < 100; ++i)
        source.appendChild (entry ({ { "name", "P" + juce::String (i) }, { "pack", "Core" }, { "id", i } }), nullptr);

    const auto snapshot = LocalLibrarySearch::takeSnapshot (source);
    int asked = 0;
    // The callback is asked once before each entry. Calls 1 to 10 answer false and let ten entries
    // through; call 11 answers true, so the pass ends with those ten listed and is marked
    // incomplete.
    const auto outcome = LocalLibrarySearch::run (*snapshot, {}, downloadsFolder, [&] { return ++asked > 10; });

    EXPECT_FALSE (outcome.complete);
    EXPECT_EQ (namesIn (outcome.packs, "All").size(), 10);
}

TEST (LocalLibrarySearch, APassListsExactlyTheEntriesThatMatchTheText)
{
    juce::ValueTree source ("presets");
    source.appendChild (entry ({ { "name", "Deep Bass" }, { "pack", "Core" }, { "title", "Low End" }, { "producer", "ana rossi" } }), nullptr);
    // The literal is split before "ber" because a hex escape takes in every hex digit that
    // follows, and b and e are hex digits.
    source.appendChild (entry ({ { "name", juce::String::fromUTF8 ("Caf\xc3\xa9 \xc3\x9c" "ber") }, { "pack", "Night" }, { "id", 7 } }), nullptr);
    // A newline inside a name and a number as the producer: "o\nL" has to be found within one
    // field, and "12" in a value that is not stored as text.
    source.appendChild (entry ({ { "name", "Two\nLines" }, { "pack", "" }, { "producer", 12 } }), nullptr);
    source.appendChild (entry ({ { "name", "Bass Loose" }, { "title", "no pack" } }), nullptr);

    // Several texts would match only if neighbouring fields were run together: "bass\ncore",
    // "basscore" and "bass core" span name and pack, "end\nana" spans title and producer. "user"
    // stands in no field, though the third entry is listed under that pack.
    const juce::String texts[] = { "", "bass", "DEEP BASS", "bass\ncore", "basscore", "bass core", "end\nana", "core",
                                   juce::String::fromUTF8 ("CAF\xc3\x89"), juce::String::fromUTF8 ("caf\xc3\xa9 \xc3\xbc" "ber"),
                                   "two\nlines", "o\nL", "12", "user", "no pack", "zzz" };

    const auto snapshot = LocalLibrarySearch::takeSnapshot (source);
    for (const auto& text : texts)
    {
        juce::StringArray expected;
        // matches is the yardstick for the pass. It does not look at whether a pack key exists, so
        // that condition is added here; otherwise "bass" would also expect Bass Loose.
        for (const auto& e : source)
            if (e.hasProperty ("pack") && LocalLibrarySearch::matches (e, text))
                expected.add (e["name"].toString());

        const auto outcome = LocalLibrarySearch::run (*snapshot, text, downloadsFolder, [] { return false; });
        EXPECT_EQ (namesIn (outcome.packs, "All"), expected) << text;
    }
}

TEST (LocalLibrarySearch, EachPackHoldsItsOwnIdsAndNamesWhenPacksInterleave)
{
    juce::ValueTree source ("presets");
    source.appendChild (entry ({ { "name", "A" }, { "pack", "Core" }, { "id", 1 } }), nullptr);
    source.appendChild (entry ({ { "name", "A" }, { "pack", "Night" }, { "id", 1 } }), nullptr); // another pack's list
    source.appendChild (entry ({ { "name", "B" }, { "pack", "Core" }, { "id", 1 } }), nullptr);  // id in Core's list
    source.appendChild (entry ({ { "name", "A" }, { "pack", "Night" }, { "id", 2 } }), nullptr); // name in Night's list
    source.appendChild (entry ({ { "name", "C" }, { "pack", "Core" }, { "id", "2" } }), nullptr);
    // Only listed entries use up an id. Night's second A was left out for its name, so its id 2 is
    // still free there and D gets in.
    source.appendChild (entry ({ { "name", "D" }, { "pack", "Night" }, { "id", 2.0 } }), nullptr); // the left-out entry's id
    source.appendChild (entry ({ { "name", "E" }, { "pack", "Core" }, { "id", 2 } }), nullptr);  // equals "2"

    const auto snapshot = LocalLibrarySearch::takeSnapshot (source);
    for (int pass = 0; pass < 2; ++pass) // nothing of a pass stays with the snapshot
    {
        const auto outcome = LocalLibrarySearch::run (*snapshot, {}, downloadsFolder, [] { return false; });
        EXPECT_EQ (packNames (outcome.packs), juce::StringArray ({ "All", "Core", "Night" }));
        EXPECT_EQ (namesIn (outcome.packs, "Core"), juce::StringArray ({ "A", "C" }));
        EXPECT_EQ (namesIn (outcome.packs, "Night"), juce::StringArray ({ "A", "D" }));
        EXPECT_EQ (namesIn (outcome.packs, "All").size(), 7);
    }
}

TEST (LocalLibrarySearch, ListedCopiesShareEqualTextsAndKeepEveryValueAndOrder)
{
    // Texts made one by one, as a library read from files holds them.
    const auto text = [] (const char* t) { return juce::String (t) + juce::String(); };
    juce::ValueTree source ("presets");
    for (int i = 0; i < 3; ++i)
        source.appendChild (entry ({ { "name", text ("Bass ") + juce::String (i) }, { "pack", text ("Core") },
                                     { "producer", text ("Ana Rossi") }, { "id", i } }), nullptr);

    // Equal addresses mean that two strings share one buffer. The temporary String shares its
    // characters with the value in the tree, so the address stays good while the tree holds that
    // value. The checks compare the pointers, not the characters.
    const auto storageOf = [] (const juce::ValueTree& e, const char* key) { return e[key].toString().getCharPointer().getAddress(); };
    // The source must start out with separate buffers, or the sharing found in the results would
    // prove nothing.
    ASSERT_NE (storageOf (source.getChild (0), "pack"), storageOf (source.getChild (1), "pack"));

    const auto outcome = search (source, {});
    const auto all = outcome.packs.getChild (0).getChildWithName ("presets");
    ASSERT_EQ (all.getNumChildren(), 3);

    for (int i = 0; i < 3; ++i)
    {
        const auto listed = all.getChild (i);
        EXPECT_TRUE (listed.isEquivalentTo (source.getChild (i))) << i;
        // isEquivalentTo also accepts properties in a different order, so the order is checked
        // separately.
        EXPECT_EQ (listed.getPropertyName (0).toString(), "name");
        EXPECT_EQ (storageOf (listed, "pack"), storageOf (all.getChild (0), "pack"));
        EXPECT_EQ (storageOf (listed, "producer"), storageOf (all.getChild (0), "producer"));
    }

    EXPECT_EQ (source.getChild (2)["pack"].toString(), "Core");
}

// Taking a pass in puts none of its entries under a new parent: each would be
// told, and a large library's pass holds tens of thousands.
TEST (LocalLibrarySearch, APassIsTakenInWithoutMovingItsEntries)
{
    juce::ValueTree source ("presets");
    for (int i = 0; i < 50; ++i)
        source.appendChild (entry ({ { "name", "Preset " + juce::String (i) }, { "pack", i % 2 == 0 ? "Core" : "" }, { "id", i } }), nullptr);

    auto outcome = search (source, "preset");

    struct Moves : juce::ValueTree::Listener
    {
        int count = 0;
        void valueTreeParentChanged (juce::ValueTree&) override { ++count; }
    } moves;

    // Even numbers go to Core, so its child 3 is Preset 6. Listeners belong to the ValueTree
    // handle they were added to, which is why this handle is kept in a variable.
    auto listed = outcome.packs.getChildWithProperty ("name", "Core").getChildWithName ("presets").getChild (3);
    listed.addListener (&moves);
    outcome.packs.addListener (&moves);

    // The store's page that came in meanwhile.
    auto old = SearchResults::makeEmpty();
    SearchResults::addEntry (old, entry ({ { "name", "Store" }, { "pack", "Night Drive" }, { "id", 900 } }), {});

    auto merged = SearchResults::mergeLocalPass (outcome.packs, old, {});

    // No parent change was reported, yet the watched entry lies below the merged tree further
    // down: the merge uses the pass's own nodes, not copies. All holds the 50 local entries plus
    // the one from the store.
    EXPECT_EQ (moves.count, 0);
    EXPECT_EQ (packNames (merged.getChildWithName ("packs")), juce::StringArray ({ "All", "Core", "User", "Night Drive" }));
    EXPECT_EQ (namesIn (merged.getChildWithName ("packs"), "All").size(), 51);
    EXPECT_TRUE (listed.isAChildOf (merged));
    listed.removeListener (&moves);
    // outcome was declared before moves and outlives it, so the listener has to be taken off by
    // hand.
    outcome.packs.removeListener (&moves);
}
