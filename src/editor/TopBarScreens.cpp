#include "editor/TopBarScreens.h"

#include "core/InternalPlugin.h"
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
    juce::Component* createSavePanel (InternalPlugin&)       { return new StandIn ("Saving and sharing presets", 300, 420); }
    juce::Component* createPresetBrowser (InternalPlugin&)   { return new StandIn ("The preset browser", 450, 700); }
    juce::Component* createAccountScreen (InternalPlugin&)   { return new StandIn ("The account", 400, 300); }
    juce::Component* createAutomationScreen (InternalPlugin&) { return new StandIn ("The automation screen", 400, 300); }
    juce::Component* createUpdaterPanel (InternalPlugin&)    { return new StandIn ("The updater", 500, 550); }

    void startContentRescan (InternalPlugin&, int) {}

    juce::String standInMessage (const juce::Component& c)
    {
        if (auto* s = dynamic_cast<const StandIn*> (&c))
            return s->message;
        return {};
    }
}
