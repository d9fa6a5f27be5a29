#pragma once

#include "core/InternalPlugin.h"
#include "core/MySharedData.h"
#include "editor/BV_ComboBox.h"
#include "editor/BV_TextEditor.h"
#include "editor/ColorShiftingComponent.h"
#include "screens/UserInfoBox.h"

class SettingsWindow;

/** The panel in which the user names and describes the current sound and
    saves it as a preset: the file goes into the plug-in's preset folder, is
    registered in its preset list and shared on the web service under the
    signed-in account. The author's card sits at the bottom. The file is
    written on a worker; the panel closes itself once it has been saved.
    Message thread only. */
class PresetSavePanel : public ColorShiftingComponent,
                        public juce::Button::Listener,
                        public juce::TextEditor::Listener,
                        public juce::DeletedAtShutdown
{
public:
    explicit PresetSavePanel (InternalPlugin* plugin);
    ~PresetSavePanel() override;

    /** Opens a new panel for the plug-in in a window titled "Save Preset"
        over the display; the window closes with the plug-in. */
    static SettingsWindow* open (InternalPlugin& plugin);

    /** The preset name that a typed name becomes: the characters a file name
        cannot hold removed, at most 128 characters; empty when nothing
        usable remains. */
    static juce::String presetNameFor (const juce::String& typed);

    static constexpr int panelWidth = 300, panelHeight = 420;

    juce::TextEditor& getNameEditor() noexcept     { return nameEditor; }
    juce::TextEditor& getTagsEditor() noexcept     { return tagsEditor; }
    juce::TextEditor& getCommentsEditor() noexcept { return commentsEditor; }
    juce::ComboBox& getPackBox() noexcept          { return packBox; }
    juce::TextButton& getSaveButton() noexcept     { return saveButton; }
    UserInfoBox& getPresetByBox() noexcept         { return *presetByBox; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

private:
    InternalPlugin* plugin;
    juce::SharedResourcePointer<MySharedData> sharedData;
    BV_ComboBox packBox { "pack" };
    BV_TextEditor nameEditor { "name" }, tagsEditor { "tags" }, commentsEditor { "comments" };
    juce::TextButton saveButton { "save" };
    std::unique_ptr<UserInfoBox> presetByBox;
    bool saving = false; // a save of this panel is being written

    void fillPackBox (const juce::ValueTree& meta);
    void save();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSavePanel)
};
