#pragma once

#include "params/MidiParam.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** An ordered list of parameters with optional named groups. */
class ObjectWithParamArray
{
public:
    struct ParamGroup
    {
        int first = 0, last = 0;
        juce::String name;
    };

    ObjectWithParamArray();
    virtual ~ObjectWithParamArray();

    virtual int getNumParams() const { return params.size(); }
    virtual MidiParam* getParamOrNull (int index) const;
    virtual juce::String getObjectName() const { return "gah"; }
    virtual ParameterValueObject* getValueObject (int index) const;

    /** The parameter at index, appending placeholders "Parameter<n>" while the
        list is too short; null for a negative index. */
    MidiParam* getParam (int index);

    void addParamGroup (int first, int last, const juce::String& name) { paramGroups.add ({ first, last, name }); }
    juce::String getGroupName (int index) const;
    void clearParamGroups() { paramGroups.clear(); }

    /** The chooser menu of owner's parameters (ids 30000 + index), ticking the
        one that shares current's value object. */
    static juce::PopupMenu buildParameterMenu (ObjectWithParamArray* owner, MidiParam* current);

    static constexpr int menuIdBase = 30000;

    juce::Array<ParamGroup> paramGroups;
    juce::OwnedArray<MidiParam> params;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ObjectWithParamArray)
};
