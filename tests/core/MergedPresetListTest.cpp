#include "core/MergedPresetList.h"

#include <gtest/gtest.h>

// A list made again from the same names takes over the texts of the list it
// replaces, so that comparing the two, or letting the old one go, touches
// each text once.
TEST (MergedPresetListTest, SharingTextsTakesEachEqualNameFromThePreviousList)
{
    struct Case
    {
        const char* what;
        juce::StringArray names, previous;
        juce::StringArray shared; // the names expected to use the previous list's text
    };

    const Case cases[] {
        { "the same names", { "Alpha", "beta", "Gamma" }, { "Alpha", "beta", "Gamma" }, { "Alpha", "beta", "Gamma" } },
        { "a name added and one gone", { "Alpha", "Between", "Gamma" }, { "Alpha", "beta", "Gamma" }, { "Alpha", "Gamma" } },
        { "a name spelled in other letter case", { "alpha", "Beta" }, { "Alpha", "Beta" }, { "Beta" } },
        { "no previous list", { "Alpha", "Beta" }, {}, {} },
        { "a longer previous list", { "Delta" }, { "Alpha", "Beta", "Delta", "Zeta" }, { "Delta" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Texts of their own, as names read from files or trees have.
        juce::StringArray names;
        for (const auto& n : c.names)
            names.add (juce::String (n.toRawUTF8()));

        const auto result = MergedPresetList::sharingTexts (names, c.previous);
        ASSERT_EQ (result, c.names) << "the names themselves are unchanged";

        for (int i = 0; i < result.size(); ++i)
        {
            const auto j = c.previous.indexOf (result[i], false);
            const auto sharesText = j >= 0 && result[i].getCharPointer() == c.previous[j].getCharPointer();
            EXPECT_EQ (sharesText, c.shared.contains (result[i])) << result[i];
        }
    }
}
