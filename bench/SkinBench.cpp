#include "BenchSkin.h"
#include "support/WidgetSheet.h"

#include <benchmark/benchmark.h>

// The skin's two costs: a scheme change (palette, JUCE colour ids and the 83
// icons rebuilt) and one full repaint of the sheet of stock widgets and icons,
// both against filling the sheet's area with one colour.
namespace
{
    using BenchSkin::DefaultSkin;

    juce::Image sheetImage()
    {
        return juce::Image (juce::Image::ARGB, WidgetSheet::width, WidgetSheet::height, true);
    }

    void Baseline_fillAll (benchmark::State& state)
    {
        auto image = sheetImage();
        juce::Graphics g (image);
        int n = 0;

        for (auto _ : state)
        {
            g.fillAll (juce::Colour ((juce::uint32) (0xff203040 + (n++ & 0xff))));
            benchmark::ClobberMemory();
        }
    }

    void SchemeChange (benchmark::State& state)
    {
        DefaultSkin installed;
        const juce::Colour seeds[] = { juce::Colour (0xff203040), juce::Colour (0xffe0c080) };
        int n = 0;

        for (auto _ : state)
        {
            installed.skin.setColourScheme (seeds[n++ & 1], 0.2f, 0.3f);
            benchmark::DoNotOptimize (installed.skin.getIcon (SkinIcons::noise).getPath().getBounds());
        }
    }

    void RepaintSheet (benchmark::State& state)
    {
        DefaultSkin installed;
        WidgetSheet sheet;
        auto image = sheetImage();
        BenchSkin::repaintEachIteration (state, sheet, image);
    }
}

BENCHMARK (Baseline_fillAll)->Name ("Skin/Baseline_fillAll");
BENCHMARK (SchemeChange)->Name ("Skin/SchemeChange");
BENCHMARK (RepaintSheet)->Name ("Skin/RepaintSheet");
