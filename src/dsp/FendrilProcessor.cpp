#include "dsp/FendrilProcessor.h"

#include "editor/FendrilUI.h"

FendrilProcessor::FendrilProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    uniqueId = 2;
}

FendrilProcessor::~FendrilProcessor() = default;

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
