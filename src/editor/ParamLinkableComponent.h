#pragma once

#include <juce_core/juce_core.h>

class ObjectWithParamArray;

/** What the parameter widgets share for linking to a parameter list: the
    list whose parameters their "Parameter" submenu offers (none unless a
    panel sets it) and a link name. */
class ParamLinkableComponent
{
public:
    explicit ParamLinkableComponent (const juce::String& name) : linkName (name) {}

    ObjectWithParamArray* owner = nullptr;
    juce::String linkName;
    int linkIndex = 0;
};
