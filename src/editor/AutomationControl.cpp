/*
 * Edits the automator selected in a list: its depth, rate, skew and phase, the wave its generator
 * runs, and the base value of the parameter it targets. The screen keeps one set of parameter
 * handles and rebinds them on each selection, so the sliders and the wave display stay in place
 * while the values behind them change. A change message from the list leads to refresh(), which
 * does the rebinding; one from the wave chooser goes the other way, into the selected generator.
 * The plugin has to be set before the list can offer that plugin's automators.
 */
#include "editor/AutomationControl.h"

#include "core/InternalPlugin.h"

#include <cmath>

namespace
{
    constexpr float screenHueOffset = -0.1f, screenSaturation = 1.05f;
    constexpr float maximumAspect = 0.66f;
    // displayLeft is the margin plus the rail (4 + 13), leaving room for the depth slider.
    // displayHeightLoss is the rail plus two margins (13 + 4 + 4), which puts the top of the base
    // slider at two thirds of the height.
    constexpr int margin = 4, displayLeft = 17, displayInset = 18, displayHeightLoss = 21, railThickness = 13;
    constexpr int minimumSide = 30;
    constexpr int rateBeatQuantisation = 5;

    // The rate in measures: half a measure sits in the middle of the slider.
    juce::NormalisableRange<float> measureRange()
    {
        juce::NormalisableRange<float> r (1.0f / 64.0f, 4.0f);
        // A skewed range maps a proportion p to p^skew. Half a measure lies at (0.5 - 1/64) / (4 -
        // 1/64) = 0.12156863 of the span, and this exponent turns that into 0.5.
        r.skew = std::log (0.5f) / std::log (0.12156863f);
        return r;
    }
}

AutomationControl::AutomationControl()
{
    setShiftAmounts (screenHueOffset, screenSaturation);
    setName ("Automation");
    copyAllExplicitColoursTo (display);
    display.waveChooser.setVisible (true);
    display.fader.pressFades = true;

    addAndMakeVisible (depthSlider);
    depthSlider.setSliderName ("%");
    depthParameter.setDisplayName ("Spectrum");
    depthParameter.setRange (0.0f, 100.0f);

    addAndMakeVisible (rateSlider);
    rateSlider.setSliderName ("Freq");
    rateParameter.setDisplayName ("Freq");
    rateParameter.setUnits ("Hz");
    rateParameter.setRange (0.1f, 10.0f);
    // The rate has two ranges: 0.1 to 10 Hz normally, and measures in beat mode.
    rateParameter.setRangeForMode (ParameterValueObject::beatMode, measureRange());
    rateParameter.setBeatQuantisation (rateBeatQuantisation);

    addAndMakeVisible (baseSlider);
    baseSlider.setSliderName ("Value");
    baseParameter.setDisplayName ("Base");

    addAndMakeVisible (skewSlider);
    skewParameter.setRange (-100.0f, 100.0f);
    skewParameter.setUnits ("%");
    skewParameter.setDisplayName ("Skew");
    skewSlider.setName (skewParameter.getName (10));

    addAndMakeVisible (phaseSlider);
    phaseParameter.setDisplayName ("Phase");
    phaseParameter.setRange (-180.0f, 180.0f);
    phaseParameter.setUnits (juce::String::fromUTF8 ("\xc2\xb0"));
    phaseSlider.setName (phaseParameter.getName (10));

    addAndMakeVisible (list);
    addAndMakeVisible (display);

    setDefaultFromValue (baseSlider, 0.0f);
    setDefaultFromValue (skewSlider, 0.0f);

    display.xParameter = &rateParameter;
    display.yParameter = &depthParameter;

    list.addChangeListener (this);
    display.waveChooser.addChangeListener (this);

    // Comes last because it calls resized(), which places the children set up above.
    setSize (defaultWidth, defaultHeight);
}

AutomationControl::~AutomationControl()
{
    display.waveChooser.removeChangeListener (this);
    list.removeChangeListener (this);

    // The display outlives the handles it points at.
    display.xParameter = display.yParameter = nullptr;
    display.generator = nullptr;
}

void AutomationControl::setPlugin (InternalPlugin* processor)
{
    // The list comes first: refresh() reads the selection from it.
    list.setPlugin (processor);
    plugin = processor;
    refresh();
}

// Converts a plain value to the 0 to 1 default the parameter expects: 0 in a range of -100 to 100
// gives 0.5. The mapping is linear and takes no account of skew. Without a value object nothing is
// set, so the call has to follow the binding.
void AutomationControl::setDefaultFromValue (BV_Slider& slider, float x)
{
    auto* p = slider.getMidiParam();
    if (p == nullptr || p->getValueObject() == nullptr)
        return;

    const auto range = p->getFullRange();
    if (range.end != range.start)
        p->setDefaultValue ((x - range.start) / (range.end - range.start));
}

//==============================================================================
void AutomationControl::bindLfoParameters (ParameterAutomator* a)
{
    depthParameter.setValueObject (a != nullptr ? a->depth.get() : nullptr);
    rateParameter.setValueObject (a != nullptr ? a->rate.get() : nullptr);
    skewParameter.setValueObject (a != nullptr ? a->skew.get() : nullptr);
    phaseParameter.setValueObject (a != nullptr ? a->phase.get() : nullptr);

    // The default is set again for each automator, now that the handle has a value object.
    if (a != nullptr)
        setDefaultFromValue (skewSlider, 0.0f);
}

void AutomationControl::refresh()
{
    auto* a = list.getSelectedAutomator();
    if (a == nullptr)
    {
        // With nothing selected, the handles and the display let go of the previous automator, so
        // neither keeps pointing into it.
        currentBaseParameter = &baseParameter;
        bindLfoParameters (nullptr);
        display.generator = nullptr;
        display.xParameter = display.yParameter = nullptr;
        display.repaint();
        return;
    }

    auto& target = a->getTarget();
    currentBaseParameter = &target;

    // Rebinding re-attaches the target to its value object and refreshes.
    if (baseSlider.getMidiParam() != &target)
        baseSlider.setMidiParam (&target);

    baseSlider.setSliderName (AutomationList::rowNameFor (target));

    bindLfoParameters (a);

    // A plain pointer into the selected automator, valid until the next refresh() replaces or
    // clears it.
    display.generator = &a->generator;
    display.showGeneratorWave();
    display.xParameter = &rateParameter;
    display.yParameter = &depthParameter;

    resized();
}

void AutomationControl::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &display.waveChooser)
    {
        // The display sets the wave of the generator it shows; this covers a
        // selection that moved on since, and ignores the chooser's echoes.
        const auto type = display.waveChooser.getSelectedIndex();
        if (auto* a = list.getSelectedAutomator())
            if (juce::isPositiveAndBelow (type, WaveformComboBox::numWaves) && type != a->generator.getWaveType())
                a->generator.setWaveType (type);
    }
    else if (source == &list)
    {
        refresh();
    }
}

//==============================================================================
void AutomationControl::paint (juce::Graphics&)
{
    shiftColours();

    // The list takes the screen's colours but keeps its own background, which
    // it sets while painting: copying that too would repaint it every time.
    for (auto id : shiftedColourIds)
        if (id != juce::ListBox::backgroundColourId && isColourSpecified (id))
            list.setColour (id, findColour (id));
}

void AutomationControl::resized()
{
    const auto w = getWidth(), h = getHeight();

    if ((float) h > (float) w * maximumAspect)
    {
        // Setting a smaller height calls resized() again, and that inner call does the layout. At
        // 410 wide the limit is 270.6, cut to 270, so the second pass is within it and the
        // recursion ends.
        setBounds (getX(), getY(), w, (int) ((float) w * maximumAspect));
        return;
    }

    const auto m = juce::jmin (h - 2 * margin, w - 2 * margin);
    const auto d = w / 2 - margin;
    // Too small to lay out: the children keep their former bounds.
    if (m < minimumSide || d < minimumSide)
        return;

    display.setBounds (displayLeft, margin, d - displayInset, 2 * h / 3 - displayHeightLoss);
    rateSlider.setBounds (display.getX(), display.getBottom(), display.getWidth(), railThickness);
    depthSlider.setBounds (display.getX() - railThickness, display.getY(), railThickness, display.getHeight());

    // A slider is never lower than 14 pixels: the rail may grow by one, the
    // rows below stay where the rail's 13 pixels put them.
    const auto e = m / 6;
    // At 410 by 270, the display ends at 163, this row runs from 180 to 223 and the skew and phase
    // row ends at 266, one margin above the bottom.
    baseSlider.setBounds (margin, display.getBottom() + railThickness + margin, d - margin, e);

    const auto f = (d - margin) / 2;
    skewSlider.setBounds (margin, baseSlider.getBottom(), f, e);
    phaseSlider.setBounds (skewSlider.getRight(), baseSlider.getBottom(), f, e);

    const auto x = display.getRight() + margin;
    list.setBounds (x, margin, w - x - 2 * margin, h - 2 * margin);
}
