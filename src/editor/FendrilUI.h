#pragma once

#include "editor/BV_Slider.h"
#include "editor/BrickWallChart.h"
#include "editor/ColorShiftingComponent.h"
#include "editor/WaveGeneratorGraph.h"

#include <memory>

class FendrilProcessor;

/** The product's panel under the editor's top bar: the filter chart with the
    analyser, "Res" as a column to its left and "Freq" as a bar below it; the
    LFO's wave display to the right with "LFO %" left of it and "LFO Freq",
    "Warp" and "Phase" below it; "Mix" along the bottom right. One slider per
    host parameter ("Enabled" gets no place). Message thread only. */
class FendrilUI : public ColorShiftingComponent,
                  public juce::ChangeListener
{
public:
    explicit FendrilUI (FendrilProcessor& processor);
    ~FendrilUI() override;

    /** The sliders take their parameters' names (at most 10 characters) and
        the wave chooser the LFO's current wave. */
    void refreshFromProcessor();

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    BrickWallChart& getChart() noexcept { return *chart; }
    WaveGeneratorGraph& getLfoGraph() noexcept { return *lfoGraph; }
    BV_Slider* getSlider (int index) const noexcept { return sliders[index]; }
    int getNumSliders() const noexcept { return sliders.size(); }

private:
    FendrilProcessor& processor;
    std::unique_ptr<BrickWallChart> chart;
    std::unique_ptr<WaveGeneratorGraph> lfoGraph;
    juce::OwnedArray<BV_Slider> sliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FendrilUI)
};
