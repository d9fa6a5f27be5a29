#pragma once

#include "editor/ColorShiftingComponent.h"
#include "editor/ParamLinkableComponent.h"
#include "editor/PolledParameterAttachment.h"
#include "params/MidiParam.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The switch for one MidiParam: a press toggles it between 0 and 1, or,
    when the parameter's learn mode is momentary, holds it at 1 while
    pressed; every press is one host gesture. The right button opens the
    parameter's MIDI-learn menu. Draws a lit body with the value object's icon
    or the parameter's name, and a learn or automation glow. Message thread. */
class BV_Button : public ColorShiftingComponent,
                  public juce::ChangeListener,
                  public juce::SettableTooltipClient,
                  public juce::KeyListener,
                  public ParamLinkableComponent
{
public:
    explicit BV_Button (MidiParam* param);
    ~BV_Button() override;

    /** The parameter; a button without one first makes a placeholder "button". */
    MidiParam* getMidiParam();

    /** A new picture of the parameter's icon record 0 or 1: the record's shape
        filled with its fill and outlined 1 pixel wide (curved joints, butt
        ends) in its stroke fill. Null without a value object or for another
        index. The button paints record 1 while on (when it has a shape),
        record 0 otherwise, its colours moved apart from the body's enough to read. */
    std::unique_ptr<juce::DrawablePath> makeIcon (int record);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    using juce::Component::keyPressed;
    using juce::Component::keyStateChanged;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }
    bool keyStateChanged (bool, juce::Component*) override { return false; }

    /** The glow as it is now (radius 0 when none shows). */
    const juce::GlowEffect& getGlow() const noexcept { return glow; }
    float getGlowRadius() const noexcept { return glowRadius; }
    juce::Colour getGlowColour() const noexcept { return glowColour; }

private:
    juce::GlowEffect glow;
    float glowRadius = 2.0f;
    juce::Colour glowColour { juce::Colours::white };
    MidiParam* param = nullptr;
    std::unique_ptr<MidiParam> placeholder;
    std::unique_ptr<PolledParameterAttachment> attachment;
    bool ownsGesture = false;

    void refresh();
    void setGlow (float radius, juce::Colour colour);
    void endOwnGesture();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BV_Button)
};
