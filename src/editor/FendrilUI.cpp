/*
 * Builds and lays out a panel of one slider per processor parameter, a filter chart and an LFO
 * graph. The controls are tied to the processor when they are constructed; after that, its change
 * messages refresh the slider names and the displayed wave. Layout starts from the chart, and the
 * other controls take their places from its edges and the graph's, which painting also uses to
 * find room for the product name.
 */
#include "editor/FendrilUI.h"

#include "dsp/FendrilProcessor.h"
#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"

namespace
{
    // These values index both the processor's parameters and the sliders, which are created in
    // parameter order, so the order here must match the processor's.
    enum SliderIndex { enabled = 0, mix, freq, res, lfoFreq, lfoAmount, lfoWarp, lfoPhase };

    constexpr int sliderThickness = 15, chartLeft = 15, chartGap = 19, nameLength = 10;
    constexpr float nameFontHeight = 20.0f;
}

FendrilUI::FendrilUI (FendrilProcessor& p)
    : processor (p)
{
    setName ("tt filter control");
    setOpaque (true);

    for (int i = 0; i < processor.getNumParams(); ++i)
        addAndMakeVisible (sliders.add (new BV_Slider (processor.getParamOrNull (i))));

    chart = std::make_unique<BrickWallChart> (processor);
    addAndMakeVisible (*chart);
    chart->typeCombo.setVisible (true);
    chart->typeCombo.toFront (false);
    chart->fader.pressFades = true;
    chart->showProcessorType();

    // The LFO display drags the product's own "LFO Freq" and "LFO %": they
    // share their values with the LFO's parameters, and the host hears the
    // gestures of these.
    lfoGraph = std::make_unique<WaveGeneratorGraph> (&processor.getLfoProcessor().generator);
    lfoGraph->xParameter = processor.getParamOrNull (lfoFreq);
    lfoGraph->yParameter = processor.getParamOrNull (lfoAmount);
    lfoGraph->showGeneratorWave();
    lfoGraph->waveChooser.setVisible (true);
    lfoGraph->fader.pressFades = true;
    addAndMakeVisible (*lfoGraph);

    processor.addChangeListener (this);
    // Setting the size calls resized(), which dereferences the chart and the LFO graph, so both
    // must exist by now.
    setSize (500, 250);
    refreshFromProcessor();
}

FendrilUI::~FendrilUI()
{
    processor.removeChangeListener (this);
}

void FendrilUI::refreshFromProcessor()
{
    for (auto* slider : sliders)
    {
        // A slider may have been made for a null parameter; it then keeps the name it has.
        if (auto* param = slider->getMidiParam())
            slider->setSliderName (param->getName (nameLength));
        slider->showNameLabel();
    }

    lfoGraph->showGeneratorWave();
}

void FendrilUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &processor)
        refreshFromProcessor();
}

void FendrilUI::paint (juce::Graphics& g)
{
    // The editor around the panel draws nothing of its own: the places
    // between the charts and sliders take the skin's background.
    const auto background = findSkinColour (*this, SkinPalette::backgroundColourId);
    g.fillAll (background);

    // The product's name, quietly, in the free place under the LFO's sliders.
    const auto top = lfoGraph->getBottom() + 2 * sliderThickness;
    const auto bottom = chart->getBottom();
    const juce::Rectangle<int> free (lfoGraph->getX() - sliderThickness, top, getWidth() - lfoGraph->getX() + sliderThickness,
                                     bottom - top);
    // The name needs at least 60 pixels of height and 120 of width. At 500 by 250 the free area is
    // 168 by 122, so it is drawn; a negative height from a low panel is turned away here too.
    if (free.getHeight() < 3 * nameFontHeight || free.getWidth() < 6 * nameFontHeight)
        return;

    const auto text = findSkinColour (*this, SkinPalette::textColourId);
    g.setFont (juce::Font (nameFontHeight));
    g.setColour (legibleOn (text.interpolatedWith (background, 0.35f), background)); // quiet, yet readable
    g.drawText ("BV Fendril", free.withSizeKeepingCentre (free.getWidth(), (int) nameFontHeight * 2), juce::Justification::centred);
}

void FendrilUI::resized()
{
    const auto W = getWidth(), H = getHeight();
    const auto place = [this] (int index, juce::Rectangle<int> bounds)
    {
        // OwnedArray returns nullptr for an index out of range, so a missing slider is skipped.
        if (auto* slider = sliders[index])
            slider->setBounds (bounds);
    };

    // At 500 by 250 the chart gets x 15, width 333 - 20 = 313 and height 235, which leaves 15
    // pixels at the left for one slider and 15 below for another.
    chart->setBounds (chartLeft, 0, 2 * W / 3 - 20, H - sliderThickness);
    const auto c = chart->getBounds();
    place (res, { c.getX() - sliderThickness, c.getY(), sliderThickness, c.getHeight() });
    place (freq, { c.getX(), c.getBottom(), c.getWidth(), sliderThickness });

    // The gap of 19 holds the 15 pixel amount column and 4 free pixels: with the chart ending at
    // 328, the column starts at 332 and the graph at 347.
    const auto gx = c.getRight() + chartGap;
    lfoGraph->setBounds (gx, 0, W - gx, H / 3);
    const auto g = lfoGraph->getBounds();
    place (lfoAmount, { gx - sliderThickness, g.getY(), sliderThickness, g.getHeight() });
    place (lfoFreq, { gx, g.getBottom(), g.getWidth(), sliderThickness });

    const auto half = g.getWidth() / 2;
    place (lfoWarp, { gx, g.getBottom() + sliderThickness, half, sliderThickness });
    place (lfoPhase, { gx + half, g.getBottom() + sliderThickness, half, sliderThickness });
    place (mix, { gx - sliderThickness, c.getBottom(), g.getWidth() + sliderThickness, sliderThickness });
}
