/*
 * Runs the panel through which one MIDI parameter gets its range and its mappings. A thumb drag
 * passes through applyRangeRule() to the parameter, and the learn button turns the message picked
 * in the monitor into a new mapping. The caption and the mapping list read the parameter afresh
 * when they are painted, so after a change a repaint is enough. The panel and the list each hold a
 * weak reference of their own and test it before use. The thumbs are proportions of a range taken
 * once at construction, while the caption shows the parameter's live range.
 */
#include "editor/ParameterEditor.h"

#include "editor/NameAndValueLabel.h"
#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"

namespace
{
    const juce::Colour fineColour { 0xff008000 };

    constexpr int margin = 10;
    constexpr float hintHeight = 12.0f;

    // The thumbs keep a span: the start stays below 0.99, the end above 0.1.
    constexpr double highestStart = 0.99, lowestEnd = 0.1, minimumSpan = 0.01;
}

ParameterEditor::ParameterEditor (MidiParam* p)
    : mapList (p), param (p)
{
    if (p != nullptr)
        thumbRange = p->getFullRange();

    // The thumbs are proportions 0..1 of the full range.
    rangeSlider.setRange (0.0, 1.0, 0.0);
    if (p != nullptr)
    {
        // The clamp keeps both thumbs inside 0..1 when the current range reaches past the full
        // one: with a linear full range of 0..200 and a current range of 50..250 they start at
        // 0.25 and 1. The callback is set further down, so placing the thumbs writes nothing back.
        const auto current = p->getCurrentRange();
        rangeSlider.setMinAndMaxValues (thumbRange.convertTo0to1 (juce::jlimit (thumbRange.start, thumbRange.end, current.start)),
                                        thumbRange.convertTo0to1 (juce::jlimit (thumbRange.start, thumbRange.end, current.end)),
                                        juce::dontSendNotification);
    }

    addAndMakeVisible (rangeSlider);
    addAndMakeVisible (learnButton);
    addAndMakeVisible (monitor);
    addAndMakeVisible (mapList);

    rangeSlider.onValueChange = [this] { applyRangeRule(); };
    learnButton.onClick = [this] { learnSelectedMessage(); };

    setSize (width, height);
}

ParameterEditor::~ParameterEditor() = default;

void ParameterEditor::paint (juce::Graphics& g)
{
    const auto w = getWidth(), half = w / 2;
    const auto text = findSkinColour (*this, SkinPalette::textColourId);

    // Captions around the controls: what the range is, what the lists are.
    g.setColour (text);
    g.setFont (juce::Font (14.0f));
    if (auto* p = param.get())
    {
        const auto* vo = p->getValueObject();
        const auto full = p->getFullRange();
        const auto current = p->getCurrentRange();
        const auto format = [&] (float v)
        {
            return NameAndValueLabel::formatValue (v, p->getUnits(), p->displayStyle, vo != nullptr ? vo->beatType.load() : 0, full).trimEnd();
        };

        g.drawText (p->getName (10) + ":  " + format (current.start) + "  to  " + format (current.end),
                    margin, 6, w - 2 * margin, 20, juce::Justification::centredLeft, true);
    }

    // The hint, quieter than the captions but as easy to read, never squeezed.
    const auto behind = findSkinColour (*this, SkinPalette::backgroundColourId);
    g.setColour (legibleOn (text.interpolatedWith (behind, 0.25f), behind));
    g.setFont (juce::Font (hintHeight));
    g.drawFittedText ("Pick a message in the list below, then press learn. "
                      "A click on a mapping switches it between coarse and fine (green).",
                      margin, 58, w - 2 * margin, 40, juce::Justification::topLeft, 3, 1.0f);

    g.setColour (text);
    // These captions end at y 120, where resized() puts the monitor and the list, and both methods
    // split the width in the same way; change their numbers together.
    g.drawText ("Last received", 80, 100, half - 84, 20, juce::Justification::centredLeft, true);
    g.drawText ("Mapped", half, 100, half - 8, 20, juce::Justification::centredLeft, true);
}

void ParameterEditor::resized()
{
    const auto half = getWidth() / 2;
    // The range spans the panel under its caption, so a drag has room.
    rangeSlider.setBounds (margin, 28, getWidth() - 2 * margin, 26);
    learnButton.setBounds (10, 100, 60, 20);
    monitor.setBounds (4, 120, half - 8, 200);
    mapList.setBounds (half, 120, half - 8, 200);
}

bool ParameterEditor::isMouseButtonDownInside() const
{
    // Goes through each pointer the desktop knows, touches included. isDragging() is true from the
    // press on, before the pointer has moved.
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging())
            if (auto* under = source.getComponentUnderMouse())
                if (under == this || isParentOf (under))
                    return true;

    return false;
}

void ParameterEditor::applyRangeRule()
{
    auto* p = param.get();
    // The slider also reports changes made without a pressed button, such as those set from code;
    // they must not rewrite the parameter's range.
    if (p == nullptr || ! isMouseButtonDownInside())
        return;

    const auto lo = juce::jlimit (0.0, highestStart, rangeSlider.getMinValue());
    auto hi = juce::jlimit (lowestEnd, 1.0, rangeSlider.getMaxValue());
    // Thumbs that meet at 0.5 become 0.5 and 0.51, and thumbs at 0 and 0.05 have already become 0
    // and 0.1. As the start stops at 0.99, the end pushed up from it lands at 1 at most, give or
    // take rounding, which the clamps below remove.
    if (lo >= hi)
        hi = lo + minimumSpan;

    const auto a = thumbRange.convertFrom0to1 ((float) juce::jlimit (0.0, 1.0, lo));
    const auto b = thumbRange.convertFrom0to1 ((float) juce::jlimit (0.0, 1.0, hi));

    // A full range without width gives equal ends; the parameter then keeps the range it has.
    if (a < b)
        p->setRange (a, b);

    repaint();
}

void ParameterEditor::learnSelectedMessage()
{
    const auto m = monitor.getSelectedMessage();
    auto* p = param.get();

    // Controllers and notes can be mapped, and other messages, such as pitch bend, leave the
    // mappings alone. The true arguments let a note-on with velocity 0 count as well.
    if (p == nullptr || ! (m.isController() || m.isNoteOn (true) || m.isNoteOff (true)))
        return;

    p->addMapEntry (MidiMapEntry (m));
    mapList.repaint();
}

//==============================================================================
ParameterEditor::MidiMapUI::MidiMapUI (MidiParam* p)
    : param (p)
{
}

void ParameterEditor::MidiMapUI::paint (juce::Graphics& g)
{
    const auto field = findSkinColour (*this, SkinPalette::fieldColourId);
    g.fillAll (field);

    // Coarse mappings in the text colour, fine ones in green, both read on the field.
    const auto coarse = legibleOn (findSkinColour (*this, SkinPalette::textColourId), field);
    const auto fine = legibleOn (fineColour, field);

    auto* p = param.get();
    if (p == nullptr)
        return;

    const auto mappings = p->getMappings();
    for (size_t i = 0; i < mappings.size(); ++i)
    {
        g.setColour (mappings[i].fine ? fine : coarse);
        // The list has no scrolling: in the 200 pixels that resized() gives it, the ninth row ends
        // at 198 and later ones are cut off.
        g.drawText (mappings[i].message.getDescription(), 4, 2 + rowHeight * (int) i, getWidth() - 8, 20,
                    juce::Justification::centredLeft, true);
    }
}

void ParameterEditor::MidiMapUI::mouseDown (const juce::MouseEvent& e)
{
    auto* p = param.get();
    if (p == nullptr)
        return;

    // Must divide by the same rowHeight that paint() multiplies by: y 43 falls in row 1 and y 44
    // in row 2.
    const auto row = juce::roundToInt (e.position.y) / rowHeight;
    const auto mappings = p->getMappings();

    // A click below the last mapping finds no entry and changes nothing.
    if (row >= 0 && (size_t) row < mappings.size())
    {
        p->setFine (mappings[(size_t) row].message, ! mappings[(size_t) row].fine);
        repaint();
    }
}
