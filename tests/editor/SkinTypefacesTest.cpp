/*
 * Checks that text drawn under the skin uses the two embedded typefaces, whatever font name or
 * style is asked for. JUCE asks the default look-and-feel to turn a Font into a typeface, so most
 * tests install a ScopedDefaultSkin first and then compare with the pair from getSharedTypefaces,
 * by pointer, by text width and by painted pixels. The last test calls the skins directly to show
 * that they share that pair.
 */
#include "editor/StyleSheet.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    // A font built from a typeface already holds it and needs no lookup by name, which makes it
    // the reference to measure and draw against.
    juce::Font embedded (juce::Typeface::Ptr face, float height)
    {
        return juce::Font (face).withHeight (height);
    }
}

TEST (SkinFonts, BothFacesAreTheEmbeddedPoppinsSemiBold)
{
    ScopedDefaultSkin skin;
    const auto faces = StyleSheet::getSharedTypefaces();

    // ASSERT stops the test here, before the lines below would dereference a null face.
    ASSERT_NE (faces->regular, nullptr);
    ASSERT_NE (faces->italic, nullptr);
    EXPECT_EQ (faces->regular->getName(), "Poppins");
    EXPECT_EQ (faces->italic->getName(), "Poppins");
    EXPECT_TRUE (faces->regular->getStyle().contains ("SemiBold")) << faces->regular->getStyle();
    EXPECT_FALSE (faces->regular->getStyle().contains ("Italic"));
    EXPECT_TRUE (faces->italic->getStyle().contains ("SemiBold Italic")) << faces->italic->getStyle();
}

TEST (SkinFonts, EveryFontRequestResolvesToAnEmbeddedFace)
{
    ScopedDefaultSkin skin;
    const auto faces = StyleSheet::getSharedTypefaces();

    // Only the slant chooses between the faces. Family and weight are ignored, unknown families
    // are accepted, and the style name "Oblique" counts as italic.
    struct Case { juce::Font font; bool italic; };
    const Case cases[] = {
        { juce::Font (14.0f), false },
        { juce::Font (14.0f, juce::Font::bold), false },
        { juce::Font (juce::Font::getDefaultMonospacedFontName(), 16.0f, juce::Font::bold), false },
        { juce::Font (juce::Font::getDefaultSerifFontName(), 20.0f, juce::Font::plain), false },
        { juce::Font ("No Such Family", 12.0f, juce::Font::plain), false },
        { juce::Font (13.0f, juce::Font::italic), true },
        { juce::Font (juce::Font::getDefaultSerifFontName(), 18.0f, juce::Font::bold | juce::Font::italic), true },
        { juce::Font ("DejaVu Sans", "Oblique", 15.0f), true },
    };

    const juce::String sample ("Fendril 8.2.8 - Mix");
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.font.getTypefaceName() + " " + c.font.getTypefaceStyle()).toStdString());
        const auto expected = c.italic ? faces->italic : faces->regular;

        // Pointer equality asks for the very same typeface object, not just one with the same
        // name.
        EXPECT_EQ (c.font.getTypefacePtr(), expected);

        // Text measures as it does in the embedded face at the requested size.
        EXPECT_FLOAT_EQ (c.font.getStringWidthFloat (sample),
                         embedded (expected, c.font.getHeight()).getStringWidthFloat (sample));
    }
}

TEST (SkinFonts, TextDrawsInTheEmbeddedFace)
{
    ScopedDefaultSkin skin;
    const auto faces = StyleSheet::getSharedTypefaces();

    auto draw = [] (const juce::Font& font)
    {
        return renderWith (200, 40, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            g.setFont (font);
            g.drawText ("Quantise", 0, 0, 200, 40, juce::Justification::centredLeft, false);
        });
    };

    const auto requested = draw (juce::Font (juce::Font::getDefaultMonospacedFontName(), 24.0f, juce::Font::plain));
    const auto direct = draw (embedded (faces->regular, 24.0f));
    const auto italic = draw (juce::Font (24.0f, juce::Font::italic));

    // Rules out blank images, for which the equality below would hold without proving anything.
    EXPECT_GT (countPaintedPixels (direct), 200);
    EXPECT_EQ (countPaintedPixels (requested), countPaintedPixels (direct));
    EXPECT_NE (countPaintedPixels (italic), countPaintedPixels (direct));
    saveSnapshot (italic, "font-italic");
}

TEST (SkinFonts, SkinsShareOnePairOfTypefaces)
{
    // Held by pointer so that it can be destroyed in the middle of the test.
    auto first = std::make_unique<StyleSheet>();
    StyleSheet second;

    // This counted reference keeps the face alive, so the later comparison cannot match a new
    // object that happens to reuse the address.
    const auto regular = StyleSheet::getSharedTypefaces()->regular;
    EXPECT_EQ (first->getTypefaceForFont (juce::Font (12.0f)), regular);
    EXPECT_EQ (second.getTypefaceForFont (juce::Font (12.0f)), regular);

    first.reset();
    EXPECT_EQ (second.getTypefaceForFont (juce::Font (12.0f)), regular) << "the survivor keeps them";
}
