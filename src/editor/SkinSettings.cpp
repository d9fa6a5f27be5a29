/*
 * Saves a skin's seed, saturation and contrast as three properties and feeds them back through
 * StyleSheet::setColourScheme. store can take its tree by value because copies of a ValueTree
 * share one node, so the caller's tree changes too. restore treats a missing or empty seed as no
 * stored scheme.
 */
#include "editor/SkinSettings.h"

#include "core/MySharedData.h"
#include "editor/SkinPalette.h"
#include "editor/StyleSheet.h"

namespace
{
    const juce::Identifier seedId ("UISeedColor"), satId ("sat"), contrastId ("contrast");
}

namespace SkinSettings
{
    juce::Colour parseSeed (const juce::String& text)
    {
        // Text with more than eight hexadecimal digits keeps the last eight.
        return juce::Colour ((juce::uint32) text.getHexValue32());
    }

    void store (juce::ValueTree tree, const StyleSheet& skin)
    {
        if (! tree.isValid())
            return;

        const auto seed = skin.findColour (SkinPalette::seedColourId);
        tree.setProperty (seedId, juce::String::toHexString ((juce::int64) seed.getARGB()), nullptr);
        tree.setProperty (contrastId, skin.getContrast(), nullptr);
        tree.setProperty (satId, skin.getSaturation(), nullptr);
    }

    bool restore (const juce::ValueTree& tree)
    {
        auto* skin = StyleSheet::getDefault();
        const auto text = tree[seedId].toString();
        if (! tree.isValid() || skin == nullptr || text.isEmpty())
            return false;

        // A missing saturation or contrast reads as 0; SkinPalette::derive then raises the
        // saturation to 0.05.
        skin->setColourScheme (parseSeed (text), (float) tree.getProperty (satId, 0.0), (float) tree.getProperty (contrastId, 0.0));
        skin->applyColourIds();
        return true;
    }

    void storeInUserData (const StyleSheet& skin)
    {
        juce::SharedResourcePointer<MySharedData> shared;
        store (shared->getProductTree(), skin);
    }
}
