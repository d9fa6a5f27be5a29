#include "dsp/FendrilProcessor.h"

#include "core/Shared.h"
#include "editor/FendrilUI.h"

FendrilProcessor::FendrilProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    uniqueId = 2;
    intPlugEnabled.setRealValue (1.0f);

    createParameters();
    registerParameters();
}

FendrilProcessor::~FendrilProcessor() = default;

void FendrilProcessor::createParameters()
{
    params.add (new MidiParam (&intPlugEnabled));

    auto* mixEntry = params.add (new MidiParam (&mix));
    mixEntry->setDefaultValue (1.0f);

    auto* freq = params.add (new MidiParam ("Freq", melSpectrumRange));
    freq->setUnits ("Hz");
    freq->setBothRanges (20.0f, 20000.0f);
    freq->setRange (20.0f, 20000.0f);
    freq->setSkewForMidpoint (6000.0f);
    freq->setRealValue (8000.1f);
    freq->setDefaultValue (0.5f);

    auto* res = params.add (new MidiParam ("Res", juce::NormalisableRange<float> (0.0f, 1.0f)));
    res->setRange (0.1f, 2.0f);
    res->setRealValue (1.0f);
    res->setDefaultValue (0.5f);
}

void FendrilProcessor::prepareAudio (double, int)
{
}

void FendrilProcessor::processAudio (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
}

juce::Component* FendrilProcessor::createUIComponent()
{
    auto* ui = new FendrilUI (*this);
    ui->setSize (500, 312);
    return ui;
}
