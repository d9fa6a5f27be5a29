#include "editor/StyleSheet.h"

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

StyleSheet::~StyleSheet() = default;

StyleSheet* StyleSheet::getDefault()
{
    return dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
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
