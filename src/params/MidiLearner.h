#pragma once

#include "core/MySharedData.h"
#include "params/MidiMapEntry.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

/** The first base of every host parameter: its identifier, display name,
    inversion flag and MIDI mappings. */
class MidiLearner : public juce::ChangeBroadcaster
{
public:
    MidiLearner();
    ~MidiLearner() override;

    /** Applies a value received from a mapped control. */
    virtual void handleMidiValue (float value, double time);

    /** The parameter's value as a 7-bit MIDI value. */
    virtual int getMidiValue();

    //==============================================================================
    /** Sets the display name; while the identifier is still "none", the name
        with everything but letters, digits and "_" removed becomes it. */
    void setDisplayName (const juce::String& name);

    juce::String getName() const { return displayName.isEmpty() ? juce::String ("none") : displayName; }

    bool isLearning() const noexcept { return learning; }
    bool hasMappings() const noexcept { return ! mapEntries.isEmpty(); }
    bool isAnyMappedControlDown() const noexcept;

    static float valueFromMessage (const juce::MidiMessage& m);

    /** Finds the first mapping that matches; it remembers the message's value. */
    bool matchesMessage (const juce::MidiMessage& m, const juce::String& device, bool includeFine);

    /** Reads the stored mappings of this parameter from a settings tree. */
    void readMidiMap (juce::ValueTree tree);

    static juce::String filterIdentifier (const juce::String& text);

    //==============================================================================
    bool learning = false;
    juce::OwnedArray<MidiMapEntry> mapEntries;
    juce::Identifier identifier { "none" };
    juce::ValueTree mapTree { "settings" };
    juce::String displayName { "none" };
    bool inverted = false;

private:
    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearner)
};
