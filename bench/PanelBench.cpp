#include "BenchSkin.h"
#include "dsp/FendrilProcessor.h"
#include "editor/FFTGraphView.h"
#include "editor/FendrilUI.h"

#include <cmath>

// One frame of the product panel in software rendering, with audio playing
// and the LFO sweeping the cutoff: the analyser trail, the response curve and
// handle, the LFO strip's new values and the sliders, against filling the
// same area with one colour. The audio between two frames (50 ms at 48 kHz)
// runs outside the timing.
namespace
{
    constexpr int panelWidth = 500, panelHeight = 312, blockSize = 480, blocksPerFrame = 5;

    struct Head : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (120.0);
            return info;
        }
    };

    void Baseline_plainRepaint (benchmark::State& state)
    {
        BenchSkin::plainRepaint (state, panelWidth, panelHeight);
    }

    void Frame (benchmark::State& state)
    {
        BenchSkin::DefaultSkin installed;
        Head head;
        FendrilProcessor processor;
        processor.setPlayHead (&head);
        processor.prepareToPlay (48000.0, blockSize);
        processor.getParam (2)->setRealValue (1200.0f);
        processor.getParam (3)->setValueNormalised (0.8f, false, 0.0);
        processor.getParam (4)->setRealValue (2.0f);
        processor.getParam (5)->setValueNormalised (1.0f, false, 0.0);

        FendrilUI panel (processor);
        panel.setSize (panelWidth, panelHeight);
        auto* analyser = dynamic_cast<FFTGraphView*> (panel.getChart().getAnalyserView());
        juce::Image image (juce::Image::ARGB, panelWidth, panelHeight, true);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        juce::int64 n = 0;

        const auto playBetweenFrames = [&]
        {
            state.PauseTiming();
            for (int b = 0; b < blocksPerFrame; ++b)
            {
                for (int i = 0; i < blockSize; ++i, ++n)
                {
                    const auto t = (float) n / 48000.0f;
                    const auto v = 0.3f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * t)
                                 + 0.2f * std::sin (juce::MathConstants<float>::twoPi * 2500.0f * t);
                    block.setSample (0, i, v);
                    block.setSample (1, i, v);
                }
                processor.processBlock (block, midi);
            }
            if (analyser != nullptr)
                analyser->advanceFade (juce::Time::getMillisecondCounter());
            state.ResumeTiming();
        };

        BenchSkin::repaintEachIteration (state, panel, image, playBetweenFrames);
    }
}

BENCHMARK (Baseline_plainRepaint)->Name ("Panel/Baseline_plainRepaint")->Unit (benchmark::kMicrosecond);
BENCHMARK (Frame)->Name ("Panel/Frame")->Unit (benchmark::kMicrosecond);
