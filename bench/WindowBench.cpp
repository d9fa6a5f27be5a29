#include "BenchSkin.h"
#include "core/MySharedData.h"
#include "support/EditorWidgetSheet.h"

// The costs of the hue drift: one drag step of a window whose 50 nested
// panels each shift their colours as they paint, and one change in the colour
// editor (scheme, icons, look-and-feel change through the tree and a full
// repaint) over an editor-sized tree; each against a plain repaint of the
// same area.
namespace
{
    constexpr int windowWidth = 420, windowHeight = 340, nestedPanels = 50, panelInset = 3;

    void Window_Baseline_plainRepaint (benchmark::State& state)
    {
        BenchSkin::plainRepaint (state, windowWidth, windowHeight);
    }

    void Window_DragStep50Nested (benchmark::State& state)
    {
        BenchSkin::DefaultSkin installed;
        NestedPanels window (nestedPanels, { 0, 0, windowWidth, windowHeight }, panelInset);
        juce::Image image (juce::Image::ARGB, windowWidth, windowHeight, true);
        int x = 0;

        BenchSkin::repaintEachIteration (state, window.outermost(), image,
                                         [&] { window.outermost().setTopLeftPosition ((x++ % 400) * 2, 100); });
    }

    void Editor_Baseline_plainRepaint (benchmark::State& state)
    {
        BenchSkin::plainRepaint (state, EditorWidgetSheet::width, EditorWidgetSheet::height);
    }

    void Editor_ColourEditorChange (benchmark::State& state)
    {
        const juce::SharedResourcePointer<MySharedData> shared; // it installs a skin of its own first
        BenchSkin::DefaultSkin installed;
        EditorWidgetSheet sheet;
        juce::Image image (juce::Image::ARGB, EditorWidgetSheet::width, EditorWidgetSheet::height, true);
        auto& hue = sheet.colourEditor->hueSlider;
        int n = 0;

        BenchSkin::repaintEachIteration (state, sheet, image,
                                         [&] { hue.setValue ((n++ & 1) != 0 ? 0.3 : 0.6, juce::sendNotificationSync); });
    }
}

BENCHMARK (Window_Baseline_plainRepaint)->Name ("HueShift/Baseline_plainRepaint");
BENCHMARK (Window_DragStep50Nested)->Name ("HueShift/DragStep50Nested");
BENCHMARK (Editor_Baseline_plainRepaint)->Name ("ColourEditor/Baseline_plainRepaint");
BENCHMARK (Editor_ColourEditorChange)->Name ("ColourEditor/Change");
