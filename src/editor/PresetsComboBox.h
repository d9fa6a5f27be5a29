#pragma once

#include "core/MySharedData.h"
#include "core/SlicedWork.h"
#include "editor/ColorShiftingComponent.h"
#include "editor/PresetFolderScan.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <unordered_map>
#include <vector>

class InternalPlugin;

/** The top bar's preset selector: the current preset's name ("*name*" once
    it is modified) and, on a click, a menu of the presets by pack, one
    sub-menu per pack. Choosing an entry loads that preset by the name it had
    when the menu was built, so a preset list refreshed while the menu is
    open cannot load another preset.

    Follows the processor's changes: the text at every change, the menu only
    when the list of presets (or the catalogue its rows show) has changed,
    from a listing of the pack folders made on a worker. */
class PresetsComboBox : public ColorShiftingComponent,
                        public juce::AudioProcessorListener,
                        public juce::ChangeListener
{
public:
    explicit PresetsComboBox (InternalPlugin* processor);
    ~PresetsComboBox() override;

    /** Takes the shown text from the processor, and asks for the menu to be
        built anew when it no longer shows the processor's list of presets. */
    void refreshMenu();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refreshMenu(); }

    /** Builds the menu from a listing of the pack folders (message thread),
        for the list of presets the listing was asked for: a slice of at most
        a few milliseconds at a time, one per tick of a timer, so that the
        message loop turns between slices (posted calls would all run in one
        turn); the menu shown until then stays. */
    void buildMenu (PresetFolderScan::Packs packs, juce::StringArray names);

    /** A menu is being built, or an old one is being let go. */
    bool isBuildingMenu() const noexcept { return building != nullptr || hasRetired(); }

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
    juce::ValueTree menuEntries; // the presets tree the menu's rows show
    juce::StringArray requestedNames; // the list a listing under way is for
    juce::ValueTree requestedEntries;
    bool listingRequested = false;

    struct MenuBuild;
    using Rows = std::vector<juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent>>;
    std::unique_ptr<MenuBuild> building;
    Rows rows, retiredRows; // the menu's rows, and those of menus let go
    std::vector<juce::PopupMenu> retiredMenus;
    std::vector<std::unordered_map<juce::String, juce::ValueTree>> retiredEntries;
    std::vector<juce::StringArray> retiredNames;
    SlicedWork slices; // building and letting go, a slice per tick
    static constexpr double sliceMs = 2.0;

    PresetFolderScan folderScan;

    bool buildSlice (MenuBuild&);
    void continueBuilding();
    void keepSlicing();
    void retire (Rows&);
    void releaseSlice();
    bool hasRetired() const noexcept;

    void refreshText();
    bool showsCurrentList (const juce::StringArray& names, const juce::ValueTree& entries) const;
    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsComboBox)
};
