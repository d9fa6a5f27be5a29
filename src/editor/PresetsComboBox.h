#pragma once

#include "core/MySharedData.h"
#include "editor/ColorShiftingComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

class InternalPlugin;

/** The top bar's preset selector: the current preset's name ("*name*" once
    it is modified) and, on a click, a menu of the presets by pack, one
    sub-menu per pack. Choosing an entry loads that preset by the name it had
    when the menu was built, so a preset list refreshed while the menu is
    open cannot load another preset. Follows the processor's changes. */
class PresetsComboBox : public ColorShiftingComponent,
                        public juce::AudioProcessorListener,
                        public juce::ChangeListener
{
public:
    explicit PresetsComboBox (InternalPlugin* processor);
    ~PresetsComboBox() override;

    /** Rebuilds the menu and the shown text, then repaints. */
    void refreshMenu();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refreshMenu(); }

    /** What the menu's result does: 0 or less nothing, else loads the name
        the menu listed under that id. */
    void menuItemChosen (int result, const juce::StringArray& namesAtBuildTime);

    const juce::PopupMenu& getMenu() const noexcept      { return menu; }
    const juce::String& getShownText() const noexcept    { return shownText; }
    const juce::StringArray& getMenuNames() const noexcept { return menuNames; }

private:
    juce::PopupMenu menu;
    InternalPlugin* plugin;
    juce::String shownText;
    juce::StringArray menuNames; // the preset list the menu's ids index
    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsComboBox)
};
