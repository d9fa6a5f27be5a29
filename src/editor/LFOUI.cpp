/*
 * Builds one slider for each processor parameter and a graph fed by the processor's generator,
 * then splits the height between them on every resize.
 */
#include "editor/LFOUI.h"

#include "dsp/WaveGenProcessor.h"

namespace
{
    constexpr int graphTop = 5;
}

LFOUI::LFOUI (WaveGenProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), graph (&p.generator)
{
    graph.xParameter = processor.getParamOrNull (WaveGenProcessor::freqIndex);
    graph.yParameter = processor.getParamOrNull (WaveGenProcessor::ampIndex);

    for (int i = 0; i < processor.getNumParams(); ++i)
        addAndMakeVisible (sliders.add (new BV_Slider (processor.getParamOrNull (i))));

    addAndMakeVisible (graph);
    copyAllExplicitColoursTo (graph);

    graph.showGeneratorWave();
    graph.waveChooser.setVisible (true);
    graph.fader.pressFades = true;

    setRepaintsOnMouseActivity (true);
    // Comes last because it calls resized at once, which lays out the graph and sliders made
    // above.
    setSize (300, 200);
}

LFOUI::~LFOUI() = default;

void LFOUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The display ends where the sliders begin.
    graph.setBounds (0, graphTop, w, h / 2 - graphTop);

    const auto n = sliders.size();
    if (n == 0)
        return;

    // The step stays fractional so that rounding does not add up along the row: 300 pixels for 7
    // sliders give about 42.86, so the last one starts at 257.
    const auto step = (double) w / (double) n;
    for (int i = 0; i < n; ++i)
        sliders[i]->setBounds ((int) ((double) i * step), h / 2, (int) step, h / 2);
}
