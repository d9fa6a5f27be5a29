/*
 * Loads both faces from the embedded data once, in the constructor, so that forFont only picks
 * between two existing typefaces.
 */
#include "editor/SkinTypefaces.h"

#include "FendrilFonts.h"

SkinTypefaces::SkinTypefaces()
    : regular (juce::Typeface::createSystemTypefaceFor (FendrilFonts::Poppins_600SemiBold_ttf,
                                                        (size_t) FendrilFonts::Poppins_600SemiBold_ttfSize)),
      italic (juce::Typeface::createSystemTypefaceFor (FendrilFonts::Poppins_600SemiBold_Italic_ttf,
                                                       (size_t) FendrilFonts::Poppins_600SemiBold_Italic_ttfSize))
{
    // Checked in debug builds only; a null face means JUCE could not load the embedded data.
    jassert (regular != nullptr && italic != nullptr);
}

SkinTypefaces::~SkinTypefaces() = default;

juce::Typeface::Ptr SkinTypefaces::forFont (const juce::Font& font) const
{
    return font.isItalic() ? italic : regular;
}
