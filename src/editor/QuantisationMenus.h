#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The quantisation submenus of a parameter's context menu. Their item ids
    are the ones the parameter widgets decode: 50000 + beat type, 40000 +
    pitch-scale mask, 60000 + base key. */
namespace QuantisationMenuIds
{
    constexpr int pitchBase = 40000, beatBase = 50000, baseKeyBase = 60000, rangeEnd = 10000;
}

/** The beat list (pitch false, current = beat type: "none" ticked for 0 or
    less) or the pitch-scale list (pitch true, current = scale mask). */
juce::PopupMenu createQuantisationMenu (int current, bool pitch);

/** Twelve keys "C " .. "B ", shading from light blue toward violet, the
    current key ticked. */
juce::PopupMenu createBaseKeyMenu (int currentKey);
