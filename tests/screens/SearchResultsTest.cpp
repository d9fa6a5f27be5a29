/*
 * Runs parsed store replies through SearchResults and checks which presets land in which pack.
 * Every test builds a results tree, feeds it JSON text by way of reply and addReplyEntries, and
 * then looks at the outcome. Where lists are compared, packNames and idsIn read them in tree
 * order, so an expected list fixes the order as well as the content. The tests share just the two
 * constant pages, and each use parses them anew into a tree of its own.
 */
#include "content/JsonToJuceReader.h"
#include "screens/SearchResults.h"

#include <gtest/gtest.h>

// The results tree of a search screen: store replies, purchases and the
// hand-over of a local pass.
namespace
{
    juce::ValueTree reply (const juce::String& json)
    {
        // A failed parse is recorded but the test goes on, because gtest's ASSERT macros can't be
        // used in a function that returns a value.
        juce::ValueTree tree ("response");
        EXPECT_TRUE (JsonToJuceReader().parse (json, tree));
        return tree;
    }

    juce::StringArray idsIn (juce::ValueTree& results, const juce::String& pack)
    {
        juce::StringArray ids;
        // A pack without a presets child gives an empty list. An entry without an id adds an empty
        // string, so it still counts in the comparison.
        for (const auto& e : SearchResults::findPack (results, pack).getChildWithName ("presets"))
            ids.add (e["id"].toString());
        return ids;
    }

    juce::StringArray packNames (const juce::ValueTree& results)
    {
        juce::StringArray names;
        for (const auto& p : results.getChildWithName ("packs"))
            names.add (p["name"].toString());
        return names;
    }

    /** Results as a local pass leaves them: "All" holding one local preset. */
    juce::ValueTree withAll()
    {
        auto results = SearchResults::makeEmpty();
        juce::ValueTree all ("pack");
        all.setProperty ("name", "All", nullptr).setProperty ("id", -1, nullptr);
        results.getOrCreateChildWithName ("packs", nullptr).appendChild (all, nullptr);
        return results;
    }

    const juce::String page1 = R"({"presets": [{"id": 11, "name": "Warm Pad", "pack": "Core"}, {"id": 12, "name": "Night Sweep", "pack": "Night Drive"}],
                                   "pagination": {"page": 1, "pages": 3}})";
    // Id 12 is on both pages, so after page1 only id 13 is new here.
    const juce::String page2 = R"({"presets": [{"id": 12, "name": "Night Sweep", "pack": "Night Drive"}, {"id": 13, "name": "Bass", "pack": "Core"}]})";
}

TEST (SearchResults, ReplyEntriesGoIntoAllAndTheirPackOnceByIdAndNewPacksAreFilledOnce)
{
    auto results = withAll();
    juce::StringArray filled;
    // The callback logs each pack it is given and sets a price, which shows later that it was
    // handed the node in the results and not a detached copy.
    const auto fill = [&] (juce::ValueTree& node) { filled.add (node["name"].toString()); node.setProperty ("price", 4, nullptr); };

    SearchResults::addReplyEntries (results, reply (page1), fill);
    SearchResults::addReplyEntries (results, reply (page1), fill); // the same reply handled again
    SearchResults::addReplyEntries (results, reply (page2), fill); // the next page

    EXPECT_EQ (packNames (results), juce::StringArray ({ "All", "Core", "Night Drive" }));
    // 11 and 12 come from the first pass, the repeat adds nothing, and page2 adds 13 alone.
    EXPECT_EQ (idsIn (results, "All"), juce::StringArray ({ "11", "12", "13" }));
    EXPECT_EQ (idsIn (results, "Core"), juce::StringArray ({ "11", "13" }));
    // Three replies name Core, yet it is filled once. "All" was there beforehand and is not
    // filled.
    EXPECT_EQ (filled, juce::StringArray ({ "Core", "Night Drive" }));
    EXPECT_EQ ((int) SearchResults::findPack (results, "Core")["price"], 4);
}

TEST (SearchResults, StoreEntriesWithoutPackBelongToUserAndClipsAreListedAsPresets)
{
    auto results = SearchResults::makeEmpty(); // before the local pass made "All"
    int fills = 0;
    const auto fill = [&] (juce::ValueTree&) { ++fills; };

    // One clip has no pack and the other an empty one; both must end up in the same pack.
    SearchResults::addReplyEntries (results, reply (R"({"clips": [{"id": 1, "title": "Kick"}, {"id": 2, "title": "Snare", "pack": ""}]})"), fill);

    // A reply does not create "All" when it is absent.
    EXPECT_EQ (packNames (results), juce::StringArray ({ "User" }));
    EXPECT_EQ (idsIn (results, "User"), juce::StringArray ({ "1", "2" }));
    EXPECT_EQ (fills, 1);

    // Replies without a list, and error replies, add nothing.
    for (const auto* json : { R"({"error_message": "Nope"})", R"({"presets": 7})", "{}" })
        SearchResults::addReplyEntries (results, reply (json), fill);
    EXPECT_EQ (idsIn (results, "User").size(), 2);
}

TEST (SearchResults, BuyingMarksEveryCopyOwned)
{
    auto results = withAll();
    SearchResults::addReplyEntries (results, reply (page1), {});

    const auto marked = SearchResults::markOwned (results, 11);
    // Preset 11 sits in "All" and again in Core, hence two nodes for one id.
    EXPECT_EQ (marked.size(), 2);
    for (const auto& node : marked)
        EXPECT_TRUE ((bool) node["owned"]);

    // The only entry here is preset 12. A property that was never set reads as false.
    EXPECT_FALSE (SearchResults::findPack (results, "Night Drive").getChildWithName ("presets").getChild (0)["owned"]);
    EXPECT_TRUE (SearchResults::markOwned (results, 99).isEmpty());
}

TEST (SearchResults, TheLocalPassComesFirstAndKeepsWhatTheStoreSentMeanwhile)
{
    // The store's first page arrived before the local pass was over.
    auto old = SearchResults::makeEmpty();
    // The callback gives id 4 to both packs this reply creates, Core and Night Drive.
    SearchResults::addReplyEntries (old, reply (page1), [] (juce::ValueTree& node) { node.setProperty ("id", 4, nullptr); });

    juce::ValueTree local ("packs");
    for (const auto* name : { "All", "Core" })
    {
        juce::ValueTree pack ("pack");
        pack.setProperty ("name", name, nullptr);
        juce::ValueTree mine ("Preset");
        // The local preset has no id, so it shows up as the empty string in the id lists below.
        mine.setProperty ("name", "Mine", nullptr).setProperty ("pack", "Core", nullptr);
        pack.getOrCreateChildWithName ("presets", nullptr).appendChild (mine, nullptr);
        local.appendChild (pack, nullptr);
    }

    auto merged = SearchResults::mergeLocalPass (local, old, {});

    EXPECT_EQ (packNames (merged), juce::StringArray ({ "All", "Core", "Night Drive" }));
    // The old tree had no "All", yet the store's 11 and 12 still join it, behind the local entry.
    EXPECT_EQ (idsIn (merged, "All"), juce::StringArray ({ "", "11", "12" }));
    EXPECT_EQ (idsIn (merged, "Core"), juce::StringArray ({ "", "11" }));
    EXPECT_EQ ((int) SearchResults::findPack (merged, "Night Drive")["id"], 4); // what the store's pack record gave it
}

TEST (SearchResults, AnIdIsHeldWhateverTypeItCameAsAndAnEntryWithoutIdIsHeldByOneWithout)
{
    auto results = withAll();
    auto allList = SearchResults::findPack (results, "All").getOrCreateChildWithName ("presets", nullptr);
    // The same kind of id as an int, a string and two doubles, placed in "All" only, so that Core
    // has to be built from the reply.
    for (const auto& id : { juce::var (7), juce::var ("8"), juce::var (9.0), juce::var (2.5) })
        allList.appendChild (juce::ValueTree ("Preset", { { "id", id }, { "pack", "Core" } }), nullptr);

    SearchResults::addReplyEntries (results, reply (R"({"presets": [{"id": "7", "pack": "Core"}, {"id": 8, "pack": "Core"},
        {"id": 9, "pack": "Core"}, {"id": 2.5, "pack": "Core"}, {"id": "07", "pack": "Core"}, {"id": 10, "pack": "Core"},
        {"name": "no id", "pack": "Core"}, {"name": "no id either", "pack": "Core"}]})"), {});

    // 7, 8, 9 and 2.5 match the held ids across types, while "07" differs from 7 and is added. Of
    // the two entries without an id only the first goes in, which leaves the single empty item
    // after the last comma.
    EXPECT_EQ (idsIn (results, "All").joinIntoString (","), "7,8,9.0,2.5,07,10,"); // the ids as the library had them
    // Core takes its entries from the reply, so the id reads 9 here and 9.0 above.
    EXPECT_EQ (idsIn (results, "Core").joinIntoString (","), "7,8,9,2.5,07,10,");
}
