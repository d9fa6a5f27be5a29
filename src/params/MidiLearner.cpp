#include "params/MidiLearner.h"

MidiLearner::MidiLearner() = default;
MidiLearner::~MidiLearner() = default;

void MidiLearner::handleMidiValue (float, double) {}
int MidiLearner::getMidiValue() { return 0; }

juce::String MidiLearner::filterIdentifier (const juce::String& text)
{
    return text.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

void MidiLearner::setDisplayName (const juce::String& name)
{
    displayName = name;

    const auto filtered = filterIdentifier (name);
    if (identifier == juce::Identifier ("none") && filtered.isNotEmpty())
        identifier = juce::Identifier (filtered);
}

bool MidiLearner::isAnyMappedControlDown() const noexcept
{
    for (const auto* e : mapEntries)
        if (e->value == 1.0f)
            return true;
    return false;
}

float MidiLearner::valueFromMessage (const juce::MidiMessage& m)
{
    if (m.isController())
        return (float) m.getControllerValue() / 127.0f;
    if (m.isNoteOn (false))
        return (float) m.getVelocity() / 127.0f;
    return 0.0f;
}

bool MidiLearner::matchesMessage (const juce::MidiMessage& m, const juce::String& device, bool includeFine)
{
    for (auto* e : mapEntries)
    {
        if (e->fine && ! includeFine)
            continue;
        if (device.isNotEmpty() && device != e->device)
            continue;
        if (e->matchesMessage (m))
        {
            e->value = valueFromMessage (m);
            return true;
        }
    }
    return false;
}

void MidiLearner::readMidiMap (juce::ValueTree tree)
{
    mapTree = tree;
}
