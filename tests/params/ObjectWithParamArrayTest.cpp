/*
 * Checks how an ObjectWithParamArray grows its parameter list on demand, resolves group names and
 * builds the menu for choosing a parameter. A lookup through getParam can lengthen the list, so
 * the expectations depend on their order.
 */
#include "params/ObjectWithParamArray.h"

#include <gtest/gtest.h>

TEST (ObjectWithParamArray, PlaceholdersAndBounds)
{
    ObjectWithParamArray owner;
    owner.params.add (new MidiParam ("a", { 0.0f, 1.0f }));
    owner.params.add (new MidiParam ("b", { 0.0f, 1.0f }));

    // Two parameters exist, so asking for index 2 appends one placeholder named after its index,
    // and the count below becomes 3. getParamOrNull and getValueObject answer null past the end
    // instead.
    EXPECT_EQ (owner.getParam (2)->identifier.toString(), "Parameter2");
    EXPECT_EQ (owner.getNumParams(), 3);
    EXPECT_EQ (owner.getParamOrNull (-1), nullptr);
    EXPECT_EQ (owner.getParamOrNull (3), nullptr);
    EXPECT_EQ (owner.getValueObject (9), nullptr);
    EXPECT_EQ (owner.getParam (-1), nullptr);
    EXPECT_EQ (owner.getObjectName(), "gah");

    ObjectWithParamArray empty;
    empty.getParam (5);
    EXPECT_EQ (empty.getNumParams(), 6);
    EXPECT_EQ (empty.getParam (0)->identifier.toString(), "Parameter0");
}

TEST (ObjectWithParamArray, GroupsAndChooserMenu)
{
    ObjectWithParamArray owner;
    for (auto id : { "a", "b", "c", "d" })
        owner.params.add (new MidiParam (id, { 0.0f, 1.0f }));

    owner.addParamGroup (0, 1, "A");
    owner.addParamGroup (1, 3, "B");
    EXPECT_EQ (owner.getGroupName (1), "B"); // the later group wins
    EXPECT_EQ (owner.getGroupName (0), "A");
    EXPECT_EQ (owner.getGroupName (7), "");

    // Built on the owner's third parameter, so the menu must tick index 2: item ids count up from
    // 30000, which makes 30002 the ticked one.
    MidiParam sharing ("x", owner.getParam (2));
    const auto menu = ObjectWithParamArray::buildParameterMenu (&owner, &sharing);

    juce::Array<int> ids;
    juce::Array<bool> ticks;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        if (it.getItem().itemID != 0)
        {
            ids.add (it.getItem().itemID);
            ticks.add (it.getItem().isTicked);
        }
    }

    EXPECT_EQ (ids, juce::Array<int> ({ 30000, 30001, 30002, 30003 }));
    EXPECT_EQ (ticks, juce::Array<bool> ({ false, false, true, false }));
    EXPECT_EQ (ObjectWithParamArray::buildParameterMenu (nullptr, nullptr).getNumItems(), 0);
}
