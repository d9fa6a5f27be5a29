#pragma once

#include "params/ParameterAutomator.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;
class MidiParam;

/** The list of a processor's automated parameters, one row per parameter
    whose LFO is on, with an add button that offers every parameter in a
    pop-up. It is its own list box model.

    Rows hold the parameter's name cut to 10 characters and belong to the
    first parameter of the processor whose cut name equals the row's text.
    The list follows the processor's change messages, and sends a change
    message whenever its selected LFO may have changed. The delete key
    switches the selected row's LFO off and removes the row. Message thread
    only; the processor is held weakly. */
class AutomationList : public juce::ListBoxModel,
                       public juce::ListBox,
                       public juce::ChangeBroadcaster,
                       public juce::ChangeListener,
                       public juce::Button::Listener
{
public:
    AutomationList();
    ~AutomationList() override;

    /** Rebinds to the processor's change messages and re-synchronises the
        rows. Message thread only, like every other call on a component. */
    void setPlugin (InternalPlugin* processor);

    /** Switches the LFO of parameter i on (adding its row) or off (removing
        it). With the processor gone or i = -1 the list is emptied. */
    void setAutomated (int parameterIndex, bool on);

    /** The pop-up's result: parameter index + 1; 0 or less does nothing. */
    static void menuItemChosenCallback (int result, AutomationList* list);

    /** The pop-up of the processor's parameters as the add button shows it. */
    juce::PopupMenu buildParameterMenu() const;

    /** The name a row shows for a parameter. */
    static juce::String rowNameFor (const MidiParam&);

    ParameterAutomator* getSelectedAutomator() const noexcept { return selectedAutomator.get(); }
    const juce::StringArray& getNames() const noexcept          { return names; }
    int getSelectedRowIndex() const noexcept                    { return selectedRow; }
    juce::DrawableButton& getAddButton() noexcept               { return addButton; }

    static constexpr int addButtonSize = 15;

    //==============================================================================
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool isSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

private:
    juce::StringArray names;
    juce::DrawableButton addButton { "add", juce::DrawableButton::ImageOnButtonBackground };
    juce::WeakReference<ParameterAutomator> selectedAutomator;
    int selectedRow = -1;
    juce::WeakReference<InternalPlugin> plugin;

    /** The first parameter whose row name is `name`; null when none. */
    MidiParam* findParameter (const juce::String& name) const;
    void selectRowsAutomator (int row);
    void refreshRows();

    JUCE_DECLARE_WEAK_REFERENCEABLE (AutomationList)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationList)
};
