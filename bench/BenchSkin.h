#pragma once

#include "editor/StyleSheet.h"

#include <benchmark/benchmark.h>

/** What the editor benchmarks share: a skin installed as the default
    look-and-feel for a run, and the plain repaint they are measured against. */
namespace BenchSkin
{
    struct DefaultSkin
    {
        DefaultSkin()  { juce::LookAndFeel::setDefaultLookAndFeel (&skin); }
        ~DefaultSkin() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

        StyleSheet skin;
    };

    /** Paints the component with its children into the image once per iteration. */
    inline void repaintEachIteration (benchmark::State& state, juce::Component& c, juce::Image& image,
                                      const std::function<void()>& beforeEach = {})
    {
        for (auto _ : state)
        {
            if (beforeEach)
                beforeEach();

            juce::Graphics g (image);
            c.paintEntireComponent (g, true);
            benchmark::ClobberMemory();
        }
    }

    /** The baseline: a component that fills its area with one colour, repainted. */
    inline void plainRepaint (benchmark::State& state, int width, int height)
    {
        struct Plain : juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff203040)); }
        } plain;

        plain.setSize (width, height);
        juce::Image image (juce::Image::ARGB, width, height, true);
        repaintEachIteration (state, plain, image);
    }
}
