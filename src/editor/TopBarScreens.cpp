#include "editor/TopBarScreens.h"

#include "core/InternalPlugin.h"
#include "core/MySharedData.h"
#include "screens/AccountUI.h"
#include "screens/AutoUpdaterUI.h"
#include "screens/PresetBrowserLayout.h"
#include "screens/PresetSavePanel.h"
#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"

namespace
{
    using P = SkinPalette;

    /** A screen of this size that is not part of this build. */
    class StandIn : public juce::Component
    {
    public:
        StandIn (const juce::String& what, int w, int h) : message (what + " is not available in this version.")
        {
            setSize (w, h);
        }

        void paint (juce::Graphics& g) override
        {
            g.setColour (findSkinColour (*this, P::fieldColourId).withAlpha ((juce::uint8) 0x80));
            g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
            g.setColour (findSkinColour (*this, P::textColourId));
            g.setFont (juce::Font (15.0f));
            g.drawFittedText (message, getLocalBounds().reduced (20), juce::Justification::centred, 3);
        }

        const juce::String message;
    };
}

namespace TopBarScreens
{
    juce::Component* createSavePanel (InternalPlugin& p)      { return new PresetSavePanel (&p); }
    juce::Component* createPresetBrowser (InternalPlugin& p)  { return new PresetBrowserLayout (&p); }
    juce::Component* createAccountScreen (InternalPlugin& p)  { return new AccountUI (&p); }
    juce::Component* createAutomationScreen (InternalPlugin&) { return new StandIn ("The automation screen", 400, 300); }

    juce::Component* createUpdaterPanel (InternalPlugin& p)
    {
        return new AutoUpdaterUI (p.getSharedData().getAutoUpdater(), p.getSharedData().getUserTree());
    }

    void startContentRescan (InternalPlugin& p, int job) { p.startPresetScanner (job); }

    juce::String standInMessage (const juce::Component& c)
    {
        if (auto* s = dynamic_cast<const StandIn*> (&c))
            return s->message;
        return {};
    }
}
