/*
 * Drives the preset properties panel with hand-built value trees and judges it by rendered pixels,
 * component bounds and the requests that reach the fake service. Trees go in through the
 * constructor or setItem, and the author card is read back through getUserInfoBox. The two static
 * readers, for author ids and tags, are checked without a panel. Boxes are sized before they are
 * rendered or measured.
 */
#include "screens/PropertiesBox.h"
#include "screens/ScreenFixture.h"

namespace
{
    using PropertiesBoxes = ScreenTest;

    juce::ValueTree entryOf (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        return treeOf ("preset", properties);
    }
}

TEST_F (PropertiesBoxes, WithoutAnEntryItGreetsAndHidesTheCard)
{
    // A valid tree with a child but no properties, so having children must not count as having an
    // entry.
    juce::ValueTree onlyChildren ("preset");
    onlyChildren.appendChild (juce::ValueTree ("asset"), nullptr);

    for (const auto& entry : { juce::ValueTree(), juce::ValueTree ("preset"), onlyChildren })
    {
        PropertiesBox box (entry);
        box.setSize (300, 300);
        const auto picture = renderComponent (box);
        EXPECT_FALSE (box.getUserInfoBox().isVisible());
        // The greeting is looked for in x 10 to 289 and y 45 to 104 of the 300 pixel square.
        EXPECT_GT (countPaintedPixels (picture, { 10, 45, 280, 60 }), 0);
        if (! entry.isValid())
            saveSnapshot (picture, "PropertiesBox_welcome");
    }
}

TEST_F (PropertiesBoxes, AsksForTheAuthorByTheAuthorsIdNeverByThePresetsId)
{
    PropertiesBox box;
    box.setSize (300, 300);

    // A store preset with its own id 11 and no author id: nobody is asked for.
    box.setItem (entryOf ({ { "id", 11 }, { "name", "Warm Pad" }, { "user_name", "brevilon" } }));
    EXPECT_TRUE (box.getUserInfoBox().isVisible());
    EXPECT_EQ (box.getUserInfoBox().getNameField().getText(), "brevilon") << "the author's name as the entry gives it";

    box.setItem (entryOf ({ { "id", 12 }, { "name", "Night Sweep" }, { "userId", 7 } }));
    // "Tester" is not in the entry, so the name can only come from the service's answer, which
    // arrives later through the message loop.
    ASSERT_TRUE (waitFor ([&] { return box.getUserInfoBox().getNameField().getText() == "Tester"; }));

    const auto asked = fake.requestsTo ("registration/get_user_info/");
    // One request in total also proves that the earlier entry, with id 11 and no author id, sent
    // none.
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].field ("user_id"), "7");
}

TEST_F (PropertiesBoxes, AuthorIdsAndTagsAreReadAsThePanelShowsThem)
{
    // The preset's own id is never a fallback. A numeric string such as "9" is read as 9, but "7;
    // drop" gives -1 and not its leading 7.
    const std::pair<juce::ValueTree, int> authors[] = {
        { entryOf ({ { "id", 11 } }), -1 },
        { entryOf ({ { "id", 11 }, { "userId", 7 } }), 7 },
        { entryOf ({ { "user_id", "9" } }), 9 },
        { entryOf ({ { "userId", "7; drop" } }), -1 },
    };
    for (const auto& [entry, id] : authors)
        EXPECT_EQ (PropertiesBox::authorIdOf (entry), id) << entry.toXmlString();

    // Runs of spaces, tabs and newlines separate tags. Quotes keep "deep sub" together and are
    // themselves dropped.
    EXPECT_EQ (PropertiesBox::tagsOf (entryOf ({ { "tags", "  bass \"deep sub\"\t\tdark\n" } })),
               juce::StringArray ({ "bass", "deep sub", "dark" }));
    EXPECT_TRUE (PropertiesBox::tagsOf (entryOf ({ { "tags", "   " } })).isEmpty());
}

TEST_F (PropertiesBoxes, TheCardSitsInTheLowerThird)
{
    PropertiesBox box;
    box.setSize (300, 300);
    // In a 300 pixel square this leaves 4 pixels on either side and 8 below, as 220 + 72 = 292.
    EXPECT_EQ (box.getUserInfoBox().getBounds(), juce::Rectangle<int> (4, 220, 292, 72));
}

TEST_F (PropertiesBoxes, NameTagsAndCommentsArePainted)
{
    // The empty "preset_name" must not leave the title strip blank, since ink is expected there
    // below.
    PropertiesBox box (entryOf ({ { "preset_name", "" }, { "name", "Warm Pad" }, { "tags", "pad warm \"slow attack\"" },
                                  { "comments", "A soft pad for evening sets." } }));
    box.setSize (300, 300);
    const auto picture = renderComponent (box);
    saveSnapshot (picture, "PropertiesBox_preset");

    EXPECT_GT (countPaintedPixels (picture, { 10, 8, 280, 20 }), 0);
    EXPECT_TRUE (box.getUserInfoBox().isVisible());

    // The default comments text of the save panel is not shown; other
    // comments are, whether or not the entry has tags.
    for (const auto* tags : { "", "pad \"slow attack\"" })
    {
        // The two boxes differ only in their comments, so any pixel that differs between them
        // comes from the comments text.
        PropertiesBox plain (entryOf ({ { "name", "X" }, { "tags", tags }, { "comments", "comments" } }));
        PropertiesBox commented (entryOf ({ { "name", "X" }, { "tags", tags }, { "comments", "Something" } }));
        for (auto* b : { &plain, &commented })
            b->setSize (300, 300);
        const auto without = renderComponent (plain), with = renderComponent (commented);
        int differing = 0;
        for (int y = 100; y < 130; ++y)
            for (int x = 10; x < 290; ++x)
                differing += coloursNear (pixelAt (without, x, y), pixelAt (with, x, y), 20) ? 0 : 1;
        EXPECT_GT (differing, 20) << "tags: " << tags;
    }
}
