#include "editor/StyleSheet.h"

#include <atomic>
#include <cmath>

// The skin's scheme, icons and fonts. The drawing of the stock widgets is in
// StyleSheetWidgets.cpp.

StyleSheet::StyleSheet()
{
    setColourScheme (SkinPalette::defaultSeed(), 1.0f, 0.0f);
    setDefaultSansSerifTypeface (typefaces->regular);

    // Faces that an earlier look-and-feel resolved would otherwise stay cached.
    juce::Typeface::clearTypefaceCache();
}

namespace
{
    // JUCE's default look-and-feel lives in its desktop, whose creation runs
    // the system's settings tools and opens the display: the skin waits here
    // until an editor needs it.
    std::atomic<StyleSheet*> processSkin { nullptr };
    std::atomic<bool> installedAsDefault { false };

    StyleSheet* installedSkin()
    {
        return dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    }
}

StyleSheet::~StyleSheet()
{
    auto* self = this;
    processSkin.compare_exchange_strong (self, nullptr);
}

StyleSheet* StyleSheet::getDefault()
{
    return installedAsDefault.load() ? installedSkin() : processSkin.load();
}

void StyleSheet::makeDefault (StyleSheet* skin)
{
    if (skin == nullptr)
    {
        ensureProcessSkin();
        skin = processSkin.load();
    }

    juce::LookAndFeel::setDefaultLookAndFeel (skin);
    installedAsDefault = true;
}

void StyleSheet::createProcessSkin()
{
    auto* skin = new StyleSheet();
    processSkin = skin;

    if (installedAsDefault.load())
        juce::LookAndFeel::setDefaultLookAndFeel (skin);
}

void StyleSheet::ensureProcessSkin()
{
    if (processSkin.load() == nullptr)
        createProcessSkin();
    else if (installedAsDefault.load() && installedSkin() == nullptr)
        juce::LookAndFeel::setDefaultLookAndFeel (processSkin.load());
}

void StyleSheet::setColourScheme (juce::Colour seed, float newSaturation, float newContrast)
{
    // Values read back from the user's file may be anything.
    saturation = std::isfinite (newSaturation) ? newSaturation : 0.0f;
    contrast = std::isfinite (newContrast) ? newContrast : 0.0f;
    seedColour = seed;
    palette = SkinPalette::derive (seed, saturation, contrast);

    for (const auto& [id, colour] : palette.getPaletteColours())
        setColour (id, colour);

    createIcons();
    applyColourIds();
}

void StyleSheet::applyColourIds()
{
    for (const auto& [id, colour] : palette.getWidgetColours())
        setColour (id, colour);
}

void StyleSheet::createIcons()
{
    icons.build (palette, typefaces->regular);
}

juce::Typeface::Ptr StyleSheet::getTypefaceForFont (const juce::Font& font)
{
    return typefaces->forFont (font);
}
