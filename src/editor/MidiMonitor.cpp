/*
 * Shows the shared ring of MIDI messages as rows and lets a click pick one of them. Each tick
 * drains the queued messages before it asks for a repaint, so that the paint includes them.
 * Painting and clicking find messages through the same row lookup, and the picked message is kept
 * as a copy, so it outlasts its slot in the ring.
 */
#include "editor/MidiMonitor.h"

#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"

namespace
{
    constexpr float rowFontHeight = 12.0f;

    // The arguments make both tests accept a note-on with velocity 0.
    bool isNote (const juce::MidiMessage& m) { return m.isNoteOn (true) || m.isNoteOff (true); }
}

MidiMonitor::MidiMonitor() : IdlingTimer (refreshMs, refreshMs, 0)
{
    // An even tick, in step with the plug-in's other idle timers.
    start();
}

MidiMonitor::~MidiMonitor()
{
    stop();
}

bool MidiMonitor::tick()
{
    sharedData->drainMidiMonitor();
    repaint();
    return false;
}

const juce::MidiMessage& MidiMonitor::getMessageInRow (int row) const
{
    constexpr auto n = MySharedData::midiMonitorSize;
    // The newest message lies just before the write index. Adding n keeps the slot from going
    // negative: in a ring of 16 with write index 0, row 0 gives -1, then 15.
    const auto slot = ((sharedData->midiMonitorWriteIndex - 1 - row) % n + n) % n;
    return sharedData->midiMonitorRing[(size_t) slot];
}

int MidiMonitor::getNumMessages() const noexcept
{
    return sharedData->midiMonitorFilled;
}

int MidiMonitor::rowAt (int y)
{
    // Tested before the division, which rounds toward zero: -5 / 20 would give 0 and hit the top
    // row.
    if (y < 0)
        return -1;

    const auto row = y / rowHeight;
    return row < numRows ? row : -1;
}

bool MidiMonitor::corresponds (const juce::MidiMessage& a, const juce::MidiMessage& b)
{
    if (a.isController() && b.isController())
        return a.getChannel() == b.getChannel() && a.getControllerNumber() == b.getControllerNumber();

    if (isNote (a) && isNote (b))
        return a.getChannel() == b.getChannel() && a.getNoteNumber() == b.getNoteNumber();

    return false;
}

void MidiMonitor::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto field = findSkinColour (*this, SkinPalette::fieldColourId);
    const auto text = legibleOn (findSkinColour (*this, SkinPalette::textColourId), field);

    g.fillAll (field);

    const auto filled = getNumMessages();

    if (h < oneLineLimit)
    {
        if (filled > 0)
        {
            g.setColour (text);
            g.drawFittedText (getMessageInRow (0).getDescription(), 0, 0, w, h, juce::Justification::centred, 1);
        }
    }
    else if (filled == 0)
    {
        g.setColour (legibleOn (text.interpolatedWith (field, 0.4f), field)); // quieter than a message
        g.setFont (juce::Font (rowFontHeight, juce::Font::italic));
        g.drawFittedText ("last message received", 0, 0, w, h, juce::Justification::centred, 1);
    }
    else
    {
        g.setFont (juce::Font (rowFontHeight, juce::Font::italic));
        const auto accent = legibleOn (findSkinColour (*this, SkinPalette::accentColourId), field);

        // A row that starts inside the component is drawn even if its end is cut off: a height of
        // 50 shows rows 0 to 2.
        for (int row = 0; row < juce::jmin (numRows, filled) && row * rowHeight < h; ++row)
        {
            const auto& m = getMessageInRow (row);
            // Lights every row that corresponds to the picked message, so a picked note-on also
            // lights its note-off.
            g.setColour (corresponds (m, selectedMessage) ? accent : text);
            g.drawFittedText (m.getDescription(), 4, row * rowHeight, w - 8, rowHeight,
                              juce::Justification::centredLeft, 1);
        }
    }

    g.setColour (findSkinColour (*this, SkinPalette::controlColourId));
    g.drawRect (getLocalBounds(), 2);
}

void MidiMonitor::mouseDown (const juce::MouseEvent& e)
{
    // The one-line form shows just the newest message, so a click at any height picks row 0.
    // Clicks on blank rows leave the earlier choice in place.
    const auto row = getHeight() < oneLineLimit ? 0 : rowAt (juce::roundToInt (e.position.y));
    if (row >= 0 && row < getNumMessages())
        selectedMessage = getMessageInRow (row);
}
