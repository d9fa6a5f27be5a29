#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** The screens that the top bar opens, one function each, so the bar never
    names a screen class. Each returns a new content component (the caller
    owns it) at the screen's own size; the bar shows it in a SettingsWindow
    on a Screen. Message thread. */
namespace TopBarScreens
{
    /** The preset save-and-share panel, 300 x 420, for the window "Save Preset". */
    juce::Component* createSavePanel (InternalPlugin&);

    /** Opens the preset browser and store, 450 x 700, in the window "<name>
        Presets"; the window reaches the display in steps (its content is large). */
    void openPresetBrowser (InternalPlugin&);

    /** The account screen, 400 x 300, for the window "My Account". */
    juce::Component* createAccountScreen (InternalPlugin&);

    /** The automation screen bound to the processor, 620 x 320, for the window "Automation". */
    juce::Component* createAutomationScreen (InternalPlugin&);

    /** The updater panel, 500 x 550, for the window "Brevilon Software Plugins". */
    juce::Component* createUpdaterPanel (InternalPlugin&);

    /** Starts a content rescan job (0 current preset, 1 all presets,
        2 download all pack presets, 3 export current, 4 export all packs). */
    void startContentRescan (InternalPlugin&, int job);
}
