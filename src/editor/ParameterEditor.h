#pragma once

#include "editor/MidiMonitor.h"
#include "params/MidiParam.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A small panel for one parameter: its current range inside the full range,
    the incoming-MIDI monitor with a "learn" button that maps the picked
    message, and the list of the parameter's mappings, where a click switches
    a mapping between coarse and fine.

    It holds its parameter weakly: a parameter that goes away leaves a panel
    that does nothing (its window closes with the processor). Message thread. */
class ParameterEditor : public juce::Component
{
public:
    explicit ParameterEditor (MidiParam* param);
    ~ParameterEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The parameter's mappings, white (green when fine), 22 pixels apart. */
    class MidiMapUI : public juce::Component
    {
    public:
        explicit MidiMapUI (MidiParam* param);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

        static constexpr int rowHeight = 22;

    private:
        juce::WeakReference<MidiParam> param;
    };

    MidiParam* getParam() const { return param.get(); }

    juce::Slider rangeSlider { juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox };
    juce::TextButton learnButton { "learn" };
    MidiMonitor monitor;
    MidiMapUI mapList;

    static constexpr int width = 420, height = 400;

private:
    juce::WeakReference<MidiParam> param;

    // The range the thumbs are proportions of, as it was when the panel opened:
    // a full range of 0..1 is replaced by the first narrowing, and the thumbs
    // must keep meaning what the user sees.
    juce::NormalisableRange<float> thumbRange;

    void applyRangeRule();
    void learnSelectedMessage();
    bool isMouseButtonDownInside() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterEditor)
};
