/*
 * Prepares and clears away the surroundings of a search screen test. The members are built first,
 * in the order they are declared, then SetUp fills the processor's presets or skips the test when
 * there is no display. TearDown runs after a skip as well. In between, tests read results trees
 * with namesIn and packNames, check requests with lastSearchText and wait with waitFor.
 */
#pragma once

#include "content/API_Adaptor.h"
#include "content/LibraryManager.h"
#include "core/MySharedData.h"
#include "screens/SearchLayout.h"
#include "support/DesktopInput.h"
#include "support/FakeService.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

/** A processor with a few local presets, the fake store as the service, and
    the library's web client that every search screen shares. */
class SearchScreenTest : public ::testing::Test
{
protected:
    // Does its work in the constructor, so that it happens between the building of two members,
    // earlier than SetUp could do it.
    struct ServiceFirst
    {
        explicit ServiceFirst (FakeService& fake)
        {
            fake.becomeTheService();
            API_Adaptor::setUserTree (juce::ValueTree ("userData"));
        }
    };

    void SetUp() override
    {
        // The skip returns from SetUp at once, so no presets are added and the test body does not
        // run.
        if (! hasDisplay() || ! input.isAvailable())
            GTEST_SKIP() << "needs the test display";

        shared->online = true;

        // createTempFile only picks a name; this write makes the file exist for the entry that
        // points to it.
        userPreset.replaceWithText ("<Preset/>");
        addPreset ("Deep Bass", "Core", 101);
        addPreset ("Warm Keys", "Core", 102);
        addPreset ("Sub Bass", "Night Drive", 103);
        // The one entry with a path and no id. A search for "Bass" has three of the four names to
        // find, all but Warm Keys.
        addPreset ("Bass Stab", "", -1, userPreset.getFullPathName());
    }

    void TearDown() override
    {
        API_Adaptor::setServiceConfig (AppConfig());
        userPreset.deleteFile();
    }

    // A negative id or an empty path leaves the property out, while an empty pack is stored as
    // such. The returned tree is the same node the processor holds, so changing it changes the
    // library.
    juce::ValueTree addPreset (const juce::String& name, const juce::String& pack, int id, const juce::String& path = {})
    {
        juce::ValueTree entry ("Preset");
        entry.setProperty ("name", name, nullptr).setProperty ("pack", pack, nullptr);
        if (id >= 0)
            entry.setProperty ("id", id, nullptr);
        if (path.isNotEmpty())
            entry.setProperty ("path", path, nullptr);
        processor.presets.appendChild (entry, nullptr);
        return entry;
    }

    API_Adaptor& libraryClient() { return shared->getLibraryManager()->webClient; }

    static juce::StringArray namesIn (const juce::ValueTree& results, const juce::String& pack)
    {
        juce::StringArray names;
        // An unknown pack gives an invalid tree, which has no children, so the list is empty.
        for (const auto& e : results.getChildWithName ("packs").getChildWithProperty ("name", pack).getChildWithName ("presets"))
            names.add (e["name"].toString());
        return names;
    }

    static juce::StringArray packNames (const juce::ValueTree& results)
    {
        juce::StringArray names;
        for (const auto& p : results.getChildWithName ("packs"))
            names.add (p["name"].toString());
        return names;
    }

    /** The text of the newest store search the fake has seen ("" without
        a text, "<none>" before the first). */
    std::string lastSearchText() const
    {
        const auto seen = fake.requestsTo ("presets/get_presets/");
        if (seen.empty())
            return "<none>";

        const auto text = seen.back().field ("search");
        return text == "<missing>" ? std::string() : text;
    }

    static bool waitFor (const std::function<bool()>& condition, int ms = 10000) { return pumpMessagesUntil (condition, ms); }

    DesktopInput input; // holds the test display, so that no other test's window takes the keys
    FakeService fake;
    // Must stay after fake, which it uses, and before shared, so the fake is the service by the
    // time the shared data is obtained. Destruction runs the other way, so fake outlives shared
    // and processor.
    ServiceFirst serviceFirst { fake };
    juce::SharedResourcePointer<MySharedData> shared;
    ScopedDefaultSkin skin;
    TestProcessor processor;
    juce::File userPreset = juce::File::createTempFile (".fx");
};
