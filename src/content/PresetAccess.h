#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The store's entitlement rule: whether a user may load and use a preset.

    A clean preset (its "dirty" false) is open to everyone when it is free
    ("price" 0; a missing price counts as 1) or in the "Core" pack. Otherwise
    it takes ownership: the preset's own "owned", its asset's "owned", or the
    user being the asset's producer ("producer_id"). A signed-out user (id -1)
    never matches an asset without a producer. Reads the tree only. */
bool isPresetTreeAccessible (const juce::ValueTree& preset, int userId);
