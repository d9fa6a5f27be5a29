#include "editor/FendrilUI.h"

#include "dsp/FendrilProcessor.h"

FendrilUI::FendrilUI (FendrilProcessor& p)
    : processor (p)
{
}

FendrilUI::~FendrilUI() = default;

void FendrilUI::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}
