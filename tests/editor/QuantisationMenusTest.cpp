/*
 * Builds the beat type, scale and base key menus for given current values and checks their texts,
 * order, colours and the one ticked item. Each menu has its own range of item ids: 50000 and up
 * for beat types, 40000 for scales, 60000 for keys.
 */
#include "editor/QuantisationMenus.h"

#include <gtest/gtest.h>

namespace
{
    /** "text*" for a ticked item, "text" otherwise, in menu order. */
    juce::StringArray describe (const juce::PopupMenu& menu)
    {
        juce::StringArray items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.add (it.getItem().text + (it.getItem().isTicked ? "*" : ""));
        return items;
    }

    // Joins the ids of all ticked items, so a second tick shows up as "a,b" and a missing one as
    // an empty string.
    juce::String ticked (const juce::PopupMenu& menu)
    {
        juce::StringArray t;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isTicked)
                t.add (juce::String (it.getItem().itemID));
        return t.joinIntoString (",");
    }
}

TEST (QuantisationMenus, TickTheCurrentBeatTypeScaleAndKey)
{
    EXPECT_EQ (describe (createQuantisationMenu (0, false)).joinIntoString (","),
               "none*,dotted,straight,triplets,common,all ints");
    // Both -1 and 0 tick "none"; otherwise the id is the base plus the value, as 50000 + 6.
    EXPECT_EQ (ticked (createQuantisationMenu (-1, false)), "50000");
    EXPECT_EQ (ticked (createQuantisationMenu (6, false)), "50006");
    EXPECT_EQ (ticked (createQuantisationMenu (4, false)), "50004");

    EXPECT_EQ (createQuantisationMenu (1, true).getNumItems(), 18);
    EXPECT_EQ (ticked (createQuantisationMenu (669, true)), "40669") << "maj blue alone";
    EXPECT_EQ (ticked (createQuantisationMenu (1257, true)), "41257") << "min blue alone";
    EXPECT_EQ (ticked (createQuantisationMenu (1, true)), "40001") << "none";
    // Index 17 is the last of the 18 items.
    EXPECT_EQ (describe (createQuantisationMenu (1, true))[17], "Mel Minor Asc");

    const auto keys = createBaseKeyMenu (11);
    EXPECT_EQ (describe (keys).joinIntoString ("|"), "C |C#|D |Eb|E |F |F#|G |Ab|A |Bb|B *");
    EXPECT_EQ (ticked (keys), "60011");

    juce::PopupMenu::MenuItemIterator it (keys);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().colour, juce::Colour (0xffadd8e6));
    // Eleven more steps lead from C to B, whose colour is C's with the hue turned by 0.22.
    for (int i = 1; i < 12; ++i)
        ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().colour, juce::Colour (0xffadd8e6).withRotatedHue (0.22f));
}
