/*
 * Keeps a growable list of parameters, labels spans of it with group names, and turns it into a
 * popup menu for choosing one. Reading through getParamOrNull leaves the list as it is, while
 * getParam lengthens it until the index exists. The menu builder walks the list with getParam, so
 * it can grow an owner whose getNumParams reports more than the list holds.
 */
#include "params/ObjectWithParamArray.h"

#include "core/InternalPlugin.h"

namespace
{
    constexpr int textColourId = 10006;
}

ObjectWithParamArray::ObjectWithParamArray() = default;

ObjectWithParamArray::~ObjectWithParamArray()
{
    paramGroups.clear();
}

MidiParam* ObjectWithParamArray::getParamOrNull (int index) const
{
    return juce::isPositiveAndBelow (index, params.size()) ? params.getUnchecked (index) : nullptr;
}

ParameterValueObject* ObjectWithParamArray::getValueObject (int index) const
{
    const auto* p = getParamOrNull (index);
    return p != nullptr ? p->getValueObject() : nullptr;
}

MidiParam* ObjectWithParamArray::getParam (int index)
{
    // The name takes the list size before the add: with one parameter present, index 3 appends
    // "Parameter1", "Parameter2" and "Parameter3".
    while (index >= params.size())
        params.add (new MidiParam ("Parameter" + juce::String (params.size()), juce::NormalisableRange<float> (0.0f, 1.0f)));

    return getParamOrNull (index);
}

juce::String ObjectWithParamArray::getGroupName (int index) const
{
    // Searches backwards, so where ranges overlap the later entry wins; both ends count as inside.
    for (int i = paramGroups.size(); --i >= 0;)
    {
        const auto& g = paramGroups.getReference (i);
        if (g.first <= index && index <= g.last)
            return g.name;
    }

    return {};
}

juce::PopupMenu ObjectWithParamArray::buildParameterMenu (ObjectWithParamArray* owner, MidiParam* current)
{
    juce::PopupMenu menu;
    if (owner == nullptr)
        return menu;

    const auto isProcessor = dynamic_cast<InternalPlugin*> (owner) != nullptr;
    juce::String lastGroup;
    int groupCount = 0;

    for (int i = 0; i < owner->getNumParams(); ++i)
    {
        auto* p = owner->getParam (i);
        const auto ticked = current != nullptr && p->getValueObject() == current->getValueObject();
        const auto group = owner->getGroupName (i);

        if (isProcessor && group.isNotEmpty())
        {
            // lastGroup survives ungrouped entries, so a group that resumes after one gets no
            // second header.
            if (group != lastGroup)
            {
                menu.addSectionHeader (group);
                lastGroup = group;
                ++groupCount;
            }

            auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
            const auto text = lf.isColourSpecified (textColourId) ? lf.findColour (textColourId) : juce::Colours::black;
            const auto c1 = juce::Colour::fromHSV (text.getHue(), 0.5f, text.getBrightness(), text.getFloatAlpha());
            // groupCount is already 1 for the first group, so the hue shift starts at 0.1; fmod
            // wraps past 1, so 0.95 + 0.2 gives 0.15.
            const auto c2 = juce::Colour::fromHSV (std::fmod (c1.getHue() + (float) groupCount / 10.0f, 1.0f),
                                                   c1.getSaturation(), c1.getBrightness(), c1.getFloatAlpha());

            menu.addColouredItem (menuIdBase + i, p->getName (10), c2, true, ticked);
        }
        else
        {
            menu.addItem (menuIdBase + i, p->getName (10), true, ticked);
        }
    }

    return menu;
}
