/*
 * Turns a MIDI message into a mapping record, keeps the record in a value tree and tests later
 * messages against it. The constructors take the starting value out of the message through
 * valueCarriedBy. toTree writes the channel, the first data byte and the value as separate
 * properties, and fromTree builds a message from them again. matchesMessage decides whether an
 * incoming message belongs to the record.
 */
#include "params/MidiMapEntry.h"

#include <juce_data_structures/juce_data_structures.h>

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

// Written out because std::atomic cannot be copied, which rules out the implicit copy. The copy
// takes over the source's last matched value instead of starting at -1. A new field has to be
// added here and in operator=.
MidiMapEntry::MidiMapEntry (const MidiMapEntry& other)
    : device (other.device), message (other.message), deviceMode (other.deviceMode),
      midiValueNormalized (other.midiValueNormalized), value (other.value.load()), fine (other.fine)
{
}

MidiMapEntry& MidiMapEntry::operator= (const MidiMapEntry& other)
{
    device = other.device;
    message = other.message;
    deviceMode = other.deviceMode;
    midiValueNormalized = other.midiValueNormalized;
    value = other.value.load();
    fine = other.fine;
    return *this;
}

juce::ValueTree MidiMapEntry::toTree() const
{
    juce::ValueTree t ("mapEntry");
    const auto* d = message.getRawData();
    const auto size = message.getRawDataSize();

    juce::String type;
    // A note-off is filed as NoteOn too and comes back as a note-on, which matches the same
    // messages because matchesMessage ignores on and off. Other kinds leave the type empty, and
    // fromTree then keeps the default message.
    if (isNoteMessage (message))            type = "NoteOn";
    else if (message.isController())        type = "Control";
    else if (message.isProgramChange())     type = "Program";
    else if (message.isPitchWheel())        type = "PitchWheel";

    t.setProperty ("device", device, nullptr);
    t.setProperty ("type", type, nullptr);
    t.setProperty ("channel", message.getChannel(), nullptr);
    t.setProperty ("number", size > 1 ? (int) d[1] : 0, nullptr);
    t.setProperty ("midiValueNormalized", (double) midiValueNormalized, nullptr);
    t.setProperty ("deviceMode", deviceMode, nullptr);
    t.setProperty ("fine", fine, nullptr);

    if (message.isController())
    {
        t.setProperty ("controllerNumber", message.getControllerNumber(), nullptr);
        t.setProperty ("controllerValue", message.getControllerValue(), nullptr);
    }

    return t;
}

MidiMapEntry MidiMapEntry::fromTree (const juce::ValueTree& t)
{
    MidiMapEntry e;
    e.device = t["device"].toString();
    e.midiValueNormalized = (float) (double) t.getProperty ("midiValueNormalized", 0.0);
    e.deviceMode = (int) t.getProperty ("deviceMode", 0);
    e.fine = (bool) t.getProperty ("fine", false);

    const auto kind = t["type"].toString();
    // JUCE counts channels from 1, the status byte from 0: channel 10 becomes 9, and 0x90 | 9
    // gives 0x99. A missing channel reads as 0 and is clamped to the first channel.
    const auto chan = (juce::uint8) juce::jlimit (0, 15, (int) t.getProperty ("channel", 0) - 1);
    const auto num = (juce::uint8) ((int) t.getProperty ("number", 0) & 0x7f);
    // For notes this undoes the division in valueCarriedBy: velocity 100 was kept as 0.787, and
    // 0.787 * 127 rounds to 100 again.
    const auto vel = (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (e.midiValueNormalized * 127.0f));
    const auto controllerValue = (juce::uint8) ((int) t.getProperty ("controllerValue", 0) & 0x7f);

    if (kind == "NoteOn")           e.message = juce::MidiMessage (0x90 | chan, num, vel);
    else if (kind == "Control")     e.message = juce::MidiMessage (0xb0 | chan, num, controllerValue);
    else if (kind == "Program")     e.message = juce::MidiMessage (0xc0 | chan, num);
    else if (kind == "PitchWheel")  e.message = juce::MidiMessage (0xe0 | chan, num, vel);

    return e;
}

bool MidiMapEntry::isNoteMessage (const juce::MidiMessage& m)
{
    // An empty message counts as status 0, which lies outside the note-off (0x80 to 0x8f) and
    // note-on (0x90 to 0x9f) ranges.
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

    // The third byte is left out, so a controller mapping made from B0 07 40 also matches B0 07
    // 00.
    return message.getRawData()[0] == m.getRawData()[0] && message.getRawData()[1] == m.getRawData()[1];
}
