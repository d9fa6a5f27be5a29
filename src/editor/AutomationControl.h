#pragma once

#include "editor/AutomationList.h"
#include "editor/BV_Slider.h"
#include "editor/ColorShiftingComponent.h"
#include "editor/WaveGeneratorGraph.h"
#include "params/MidiParam.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** The automation screen: gives any parameter of a processor an LFO of its
    own and edits it. The list on the right holds the automated parameters;
    selecting a row binds the wave display (rate on x, depth on y) and five
    sliders: the parameter's base value and the LFO's depth, rate, skew and
    phase.

    The depth, rate, skew and phase sliders drive handles of the screen's own
    whose value objects are the selected LFO's, so they stay valid whatever
    happens to the LFO. The base slider and the display point into the
    processor: the screen is shown in a window owned by that processor, which
    closes it before its parameters go. Message thread only. */
class AutomationControl : public ColorShiftingComponent,
                          public juce::ChangeListener,
                          public juce::TooltipClient,
                          public juce::DeletedAtShutdown
{
public:
    AutomationControl();
    ~AutomationControl() override;

    /** Binds the list to the processor, keeps it, and refreshes. */
    void setPlugin (InternalPlugin* processor);

    /** Binds the display and sliders to the list's selected LFO, or unbinds them. */
    void refresh();

    /** Stores x (in the slider's parameter units) as the default that a double
        click on the slider returns to. */
    static void setDefaultFromValue (BV_Slider& slider, float x);

    static constexpr int defaultWidth = 620, defaultHeight = 320;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    juce::String getTooltip() override { return "Automation Control\nAutomate this parameter"; }

    MidiParam* getCurrentBaseParameter() const noexcept { return currentBaseParameter; }

    WaveGeneratorGraph display { nullptr };

    MidiParam baseParameter { "Base", { 0.0f, 1.0f } };
    MidiParam rateParameter { "Freq", { 0.0f, 1.0f } },
              skewParameter { "Skew", { 0.0f, 1.0f } },
              phaseParameter { "Phase", { 0.0f, 1.0f } },
              depthParameter { "Range", { 0.0f, 1.0f } };

    BV_Slider baseSlider { &baseParameter }, depthSlider { &depthParameter }, rateSlider { &rateParameter },
              skewSlider { &skewParameter }, phaseSlider { &phaseParameter };

    AutomationList list;

private:
    juce::WeakReference<InternalPlugin> plugin;
    MidiParam* currentBaseParameter = &baseParameter;

    void bindLfoParameters (ParameterAutomator*);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationControl)
};
