#pragma once

#include "editor/ColorShiftingComponent.h"
#include "editor/NameAndValueLabel.h"
#include "editor/ParamLinkableComponent.h"
#include "editor/PolledParameterAttachment.h"
#include "params/MidiParam.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

#include <memory>

/** The control for one MidiParam: a bar, a column or a knob (chosen by its
    proportions) that turns mouse movement into normalised values inside one
    host gesture, with a caption that shows the name and, briefly, the value.

    Shift, ctrl or alt while dragging moves at a tenth of the speed; a double
    click resets to the default; a ctrl-click lets the user type a value in
    parameter units; the right button opens the parameter's menu (MIDI learn,
    quantisation, base key, inversion, the parameter editor). Learning and
    automation show as a glow. Its colours drift in hue with its place on the
    screen (ColorShiftingComponent). Message thread only. */
class BV_Slider : public ColorShiftingComponent,
                  public juce::ChangeListener,
                  public juce::SettableTooltipClient,
                  public juce::Label::Listener,
                  public ParamLinkableComponent
{
public:
    /** Without a parameter the slider makes and owns a placeholder "none" (0..1). */
    explicit BV_Slider (MidiParam* param);
    ~BV_Slider() override;

    void setSliderName (const juce::String& name);
    void showNameLabel();

    MidiParam* getMidiParam() const noexcept { return param; }
    juce::String getUnits() const;
    juce::String getDisplayStyle() const;
    void setSkew (double skew);
    void setValueObject (ParameterValueObject* valueObject);
    void setMidiParam (MidiParam* newParam);

    NameAndValueLabel* getNameLabel() const noexcept { return nameLabel.get(); }

    /** The right-click menu as it would open now. */
    juce::PopupMenu createContextMenu();

    /** Applies a result of the right-click menu; nothing for 0 or less. */
    static void menuItemChosenCallback (int result, BV_Slider* slider);

    static constexpr int invertItemId = 11, parameterEditorItemId = 12;
    static constexpr int knobTravelPixels = 300;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void setVisible (bool shouldBeVisible) override;
    void lookAndFeelChanged() override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    void focusLost (FocusChangeType) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label*, juce::TextEditor&) override {}
    void editorHidden (juce::Label*, juce::TextEditor&) override;

    /** True between a press that began a gesture and its release. */
    bool isDragging() const noexcept { return ownsGesture; }

    /** The shade of the value's area as last painted: what a bar's or a
        column's caption lies on where it is not on the field. */
    juce::Colour getValueShade() const noexcept { return shadeColour; }

    /** Where a bar or a column shades its value (from its start up to the
        shown value); empty for a knob. */
    juce::Rectangle<float> getValueArea() const;

private:
    juce::GlowEffect glow;
    std::unique_ptr<MidiParam> placeholder;
    MidiParam* param = nullptr;
    std::unique_ptr<PolledParameterAttachment> attachment;
    float dragStartValue = 0.0f;
    std::unique_ptr<NameAndValueLabel> nameLabel;
    std::optional<juce::String> typedValueShown; // what the open typed-value field opened with
    juce::Colour valueColour, shadeColour, deepColour;
    bool ownsGesture = false;

    void attach();
    void refresh();
    void setValueFromMouse (const juce::MouseEvent&);
    void beginOwnGesture();
    void endOwnGesture();
    void showContextMenu();
    void computeColours();

    float getShownValue() const;
    float getStoredValue() const;

    void paintValueRectangle (juce::Graphics&, juce::Rectangle<float> value, float v);
    void paintBar (juce::Graphics&);
    void paintColumn (juce::Graphics&);
    void paintKnob (juce::Graphics&);
    void paintDifferenceBand (juce::Graphics&, juce::Rectangle<float> band, float lo, float hi);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BV_Slider)
};
