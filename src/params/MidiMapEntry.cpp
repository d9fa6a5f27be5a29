#include "params/MidiMapEntry.h"

namespace
{
    float valueCarriedBy (const juce::MidiMessage& m)
    {
        if (m.isController())
            return (float) m.getControllerValue();
        if (m.isNoteOn (false))
            return (float) m.getVelocity() / 127.0f;
        if (m.isProgramChange())
            return (float) m.getProgramChangeNumber();
        if (m.isPitchWheel())
        {
            const auto* d = m.getRawData();
            return (float) (d[2] * 128 + d[1]) / 16129.0f;
        }
        return 0.0f;
    }
}

MidiMapEntry::MidiMapEntry()
    : message (0xf0, 0xf7)
{
}

MidiMapEntry::MidiMapEntry (const juce::MidiMessage& m, const juce::String& d)
    : device (d), message (m), midiValueNormalized (valueCarriedBy (m))
{
}

MidiMapEntry::MidiMapEntry (const juce::MidiMessage& m)
    : message (m), midiValueNormalized (valueCarriedBy (m))
{
    if (m.isController() && m.getControllerValue() <= 3)
        midiValueNormalized = 0.0f;
}

bool MidiMapEntry::isNoteMessage (const juce::MidiMessage& m)
{
    const auto status = m.getRawDataSize() > 0 ? m.getRawData()[0] : 0;
    return status >= 0x80 && status <= 0x9f;
}

bool MidiMapEntry::matchesMessage (const juce::MidiMessage& m) const
{
    if (message.getRawDataSize() != m.getRawDataSize())
        return false;

    if (isNoteMessage (message) && isNoteMessage (m))
        return message.getChannel() == m.getChannel() && message.getNoteNumber() == m.getNoteNumber();

    if (m.getRawDataSize() < 2)
        return message.getRawData()[0] == m.getRawData()[0];

    return message.getRawData()[0] == m.getRawData()[0] && message.getRawData()[1] == m.getRawData()[1];
}
