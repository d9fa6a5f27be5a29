#pragma once

#include "editor/PolledParameterAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BV_Slider;

/** The caption of a BV_Slider: the slider's name at rest and, for a second
    after each change of the parameter, its value formatted by units and
    display style. It is also the field in which the user types a value after
    a ctrl-click on the slider (the slider listens to it). Mouse presses go
    through to the slider. Message thread only. */
class NameAndValueLabel : public juce::Label,
                          private juce::Timer
{
public:
    NameAndValueLabel (BV_Slider& slider, const juce::String& componentName, const juce::String& text);
    ~NameAndValueLabel() override;

    /** Keeps the text shown at rest, then sets the component name. */
    void setName (const juce::String& newName) override;

    const juce::String& getNameAtRest() const noexcept { return nameAtRest; }

    /** Follows the slider's parameter (after the slider changed it). */
    void attachToSlidersParameter();

    /** Shows the formatted value and (re)starts the one-second timer. */
    void refreshText();

    /** True while a value is shown (the timer runs). */
    bool isShowingValue() const { return isTimerRunning(); }

    void paint (juce::Graphics&) override;

protected:
    void editorShown (juce::TextEditor*) override;

public:
    /** The text for a raw value in parameter units. Tempo values ("meas", or
        the styles "1/" and "1:") become fractions with "trip" and "dot"
        marks, the style ":1" a ratio n:1, "semis" over a range that starts at
        0 or above and ends above 24 a note name, and values of 1000 or more
        take "k" (or "ms" becomes "s"). */
    static juce::String formatValue (double rawValue, juce::String units, juce::String displayStyle,
                                     int beatType, juce::NormalisableRange<float> fullRange);

    static constexpr int valueShownMs = 1000;

private:
    BV_Slider& slider;
    juce::String nameAtRest;
    std::unique_ptr<PolledParameterAttachment> attachment;

    void timerCallback() override;
    bool isSliderEnabled() const;

    /** The caption or value as the slider's shape lays it out, in that colour. */
    void paintText (juce::Graphics&, juce::Colour);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameAndValueLabel)
};
