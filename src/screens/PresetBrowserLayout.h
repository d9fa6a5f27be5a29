#pragma once

#include "core/SlicedWork.h"
#include "editor/ColorShiftingComponent.h"
#include "editor/WindsDownOnClose.h"
#include "screens/PropertiesBox.h"
#include "screens/SearchLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class InternalPlugin;

/** The preset browser window's content: a search screen over the whole
    window for one processor. It follows the result that the result table has
    focused, which a details box would show and the Load button loads; the
    window keeps both hidden, so loading happens from the result columns.

    A large library gives it thousands of results and a worker to end: when
    its window closes, the window hides at once and the browser goes a few
    ticks later, once its worker has ended and its heavy parts have gone a
    slice per tick. The details box, hidden in this window, is made only once
    the table has focused a result. */
class PresetBrowserLayout : public ColorShiftingComponent,
                            public juce::Button::Listener,
                            public juce::DeletedAtShutdown,
                            public juce::Timer,
                            public WindsDownOnClose
{
public:
    explicit PresetBrowserLayout (InternalPlugin* processor);
    ~PresetBrowserLayout() override;

    /** Opens a browser for the processor in a window titled with its name and
        " Presets", inside a new Screen that reaches the display in steps; the
        window owns the browser. */
    static PresetBrowserLayout* open (InternalPlugin& processor);

    static constexpr int width = 450, height = 700;

    SearchLayout& getSearchLayout() noexcept { return searchLayout; }
    juce::TextButton& getLoadButton() noexcept { return loadButton; }
    juce::ValueTree getPresetTree() const { return presetTree; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void colourChanged() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;

    void windowClosed() override;
    bool hasWoundDown() const override;

private:
    InternalPlugin* processor;
    juce::ValueTree presetTree { "preset" };
    juce::TextButton loadButton;
    SearchLayout searchLayout;
    std::unique_ptr<PropertiesBox> propertiesBox; // made once a result is focused
    SlicedWork boxRemoval;

    juce::ValueTree getFocusedResult() const;
    void makePropertiesBox();
    void updateOpacity();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserLayout)
};
