/*
 * Builds the top bar's screens with plain new and returns them as raw pointers, while the preset
 * browser and the rescan are handed on and return nothing.
 */
#include "editor/TopBarScreens.h"

#include "core/InternalPlugin.h"
#include "core/MySharedData.h"
#include "screens/AccountUI.h"
#include "screens/AutoUpdaterUI.h"
#include "screens/PresetBrowserLayout.h"
#include "screens/PresetSavePanel.h"
#include "editor/AutomationControl.h"

namespace TopBarScreens
{
    juce::Component* createSavePanel (InternalPlugin& p)      { return new PresetSavePanel (&p); }
    juce::Component* createAccountScreen (InternalPlugin& p)  { return new AccountUI (&p); }
    void openPresetBrowser (InternalPlugin& p)                { PresetBrowserLayout::open (p); }

    juce::Component* createAutomationScreen (InternalPlugin& p)
    {
        auto* screen = new AutomationControl();
        // The constructor takes no processor, so it is set before the caller gets the screen.
        screen->setPlugin (&p);
        return screen;
    }

    juce::Component* createUpdaterPanel (InternalPlugin& p)
    {
        // This panel gets two shared objects, not the plug-in itself.
        return new AutoUpdaterUI (p.getSharedData().getAutoUpdater(), p.getSharedData().getUserTree());
    }

    void startContentRescan (InternalPlugin& p, int job) { p.startPresetScanner (job); }
}
