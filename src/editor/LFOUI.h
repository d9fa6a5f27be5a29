#pragma once

#include "editor/BV_Slider.h"
#include "editor/WaveGeneratorGraph.h"

#include <juce_audio_processors/juce_audio_processors.h>

class WaveGenProcessor;

/** The LFO processor's own editor, 300 x 200: the wave display (rate on its
    horizontal drag, depth on its vertical one) above one slider for each of
    the LFO's seven parameters. Message thread only. */
class LFOUI : public juce::AudioProcessorEditor
{
public:
    explicit LFOUI (WaveGenProcessor& processor);
    ~LFOUI() override;

    void resized() override;

    WaveGeneratorGraph& getGraph() noexcept { return graph; }
    BV_Slider* getSlider (int index) const noexcept { return sliders[index]; }
    int getNumSliders() const noexcept { return sliders.size(); }

private:
    WaveGenProcessor& processor;
    juce::OwnedArray<BV_Slider> sliders;
    WaveGeneratorGraph graph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOUI)
};
