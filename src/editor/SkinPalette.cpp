/*
 * Computes a whole colour scheme in one pass and hands it out as two lists of ids and colours.
 * derive settles the light or dark decision first, then builds the background, control, text and
 * accent, from which many other entries are mixed. The results sit in one array indexed by id
 * minus 10000. getPaletteColours and getWidgetColours only read that array and the light flag, so
 * derive has to come first: a default-constructed palette holds nothing but transparent black.
 */
#include "editor/SkinPalette.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <cmath>

namespace
{
    using P = SkinPalette;

    // Half of the accent is this gold, and hyperlinkBase makes up 70 % of the link colour, so both
    // hues show through whatever seed is chosen.
    const juce::Colour gold (0xffffd700), hyperlinkBase (0xffaaaaee);

    // The order in which the skin registers the palette.
    constexpr int registrationOrder[] = {
        P::seedColourId, P::themeColourId,
        P::backgroundColourId, P::raisedColourId, P::controlColourId, P::contrastColourId,
        P::accentColourId, P::textColourId, P::greyTextColourId, P::translucentTextColourId,
        P::textAccentColourId, P::strongTextAccentColourId, P::whiteColourId, P::hyperlinkColourId,
        P::fieldColourId, P::redColourId, P::orangeRedColourId, P::greenColourId, P::blueColourId,
        P::greyColourId, P::muteColourId, P::soloColourId,
        P::accentShadeColourId, P::accentMixColourId, P::raisedShadowColourId
    };

    // NaN fails every ordering comparison, so juce::jlimit would return it unchanged and it would
    // spread into the derived colours. Infinities also become 0 instead of landing on a limit.
    float finiteOrZero (float x) noexcept
    {
        return std::isfinite (x) ? x : 0.0f;
    }
}

juce::Colour SkinPalette::defaultSeed()
{
    return juce::Colour (0xff87ceeb).withBrightness (0.1f);
}

// Searches the registration list, because a plain range test would also accept the gaps, such as
// 10003.
bool SkinPalette::isPaletteId (int id) noexcept
{
    for (auto i : registrationOrder)
        if (i == id)
            return true;

    return false;
}

// Gap ids pass the range test too, but derive sets none of them, so their slots still hold the
// transparent black that juce::Colour starts with.
juce::Colour SkinPalette::operator[] (int id) const noexcept
{
    return id >= firstId && id <= lastId ? colours[(size_t) (id - firstId)] : juce::Colour();
}

// There is no bounds check: the id must lie in firstId..lastId, as the enum constants passed by
// derive do. For example, 10034 writes slot 34, the last of 35.
void SkinPalette::set (int id, juce::Colour c) noexcept
{
    colours[(size_t) (id - firstId)] = c;
}

std::vector<SkinPalette::Entry> SkinPalette::getPaletteColours() const
{
    std::vector<Entry> entries;
    entries.reserve (std::size (registrationOrder));

    // Walks registrationOrder and not the array, so the result begins with the seed (10022) and
    // leaves out the gap slots. A new palette id has to join that list as well, or it is neither
    // returned here nor recognised by isPaletteId.
    for (auto id : registrationOrder)
        entries.push_back ({ id, (*this)[id] });

    return entries;
}

//==============================================================================
SkinPalette SkinPalette::derive (juce::Colour seed, float saturationIn, float contrast)
{
    saturationIn = finiteOrZero (saturationIn);
    contrast = finiteOrZero (contrast);

    SkinPalette p;
    // Must be set before the text, field and accent variants below, which all branch on it.
    p.light = seed.getBrightness() >= 0.5f;

    // The clamp leaves room for the offsets added later: b + 0.3 stays within 0.4..1.0 even for a
    // black or a white seed.
    const auto b = juce::jlimit (0.1f, 0.7f, seed.getBrightness());
    // A requested saturation of 1 therefore acts as 0.25, and 0 or a negative one as 0.05.
    const auto s = juce::jlimit (0.05f, 0.25f, saturationIn);
    // Brighter seeds allow less colour on surfaces: the cap falls from 0.23 at b = 0.1 to 0.11 at
    // b = 0.7. With b = 0.1 and s = 0.25 the cap wins and l is 0.23; with s = 0.05 the request
    // wins.
    const auto l = juce::jmin ((float) (0.25 - 0.2 * (double) b), s); // surface saturation

    p.set (seedColourId, seed);
    p.set (themeColourId, seed.withSaturation (s));

    // Keeps the seed's unclamped brightness, whereas the control and raised colours build on b. A
    // black seed thus gives a black background, with controls at brightness 0.4 and raised
    // surfaces at 0.2.
    const auto background = seed.withSaturation (l);
    const auto control = seed.withBrightness (b + 0.3f).withSaturation (l);

    // Text and outlines sit at the far end of the brightness scale.
    const auto v = p.light ? juce::jlimit (0.0f, 0.5f, b - 0.66f)
                           : juce::jlimit (0.7f, 1.0f, b + 0.7f);
    // For a dark seed with b = 0.1, v is 0.8. For a light seed with b = 0.7 it is about 0.04, and
    // below b = 0.66 it is cut to 0, which makes the text pure black.
    const auto text = seed.withBrightness (v).withSaturation (p.light ? 0.05f : 0.07f);

    // Turns the control's hue by half a circle and mixes the result evenly with gold. The contrast
    // enters the derivation only here, as an addition to l: with l = 0.23, a contrast of 0 gives
    // saturation 0.23, and 0.77 or more gives full saturation before the mix. The colours mixed
    // from the accent below inherit the effect.
    const auto accent = control.withRotatedHue (0.5f)
                               .withSaturation (juce::jlimit (0.0f, 1.0f, l + contrast))
                               .withBrightness (0.5f)
                               .interpolatedWith (gold, 0.5f);

    p.set (backgroundColourId, background);
    // Slightly brighter than the background on a light scheme, but a quarter of its brightness on
    // a dark one: 0.1 becomes 0.025.
    p.set (fieldColourId, background.withMultipliedBrightness (p.light ? 1.1f : 0.25f));
    p.set (raisedColourId, seed.withBrightness (b + 0.1f).withSaturation (l));
    p.set (controlColourId, control);
    // Multiplies the seed's saturation instead of replacing it, so a grey seed keeps a neutral
    // contrast colour. At l = 0.23 about a quarter of the seed's saturation remains.
    p.set (contrastColourId, seed.withBrightness (v).withMultipliedSaturation ((float) (l * 1.1)));
    p.set (textColourId, text);
    // The fixed 0.75 lies just below a dark scheme's text, which is at about 0.8 or more, and far
    // above the near-black text of a light one.
    p.set (greyTextColourId, text.withBrightness (0.75f));
    // The cast selects the withAlpha overload that takes 0..255 and not the one that takes 0..1;
    // 0xcc is 80 % opacity.
    p.set (translucentTextColourId, text.withAlpha ((juce::uint8) 0xcc));
    p.set (accentColourId, accent);
    // The number is the accent's share of the mix: half here, three quarters in the stronger
    // variant.
    p.set (textAccentColourId, text.interpolatedWith (accent, 0.5f));
    p.set (strongTextAccentColourId, text.interpolatedWith (accent, 0.75f));
    p.set (whiteColourId, juce::Colours::white);
    p.set (hyperlinkColourId, hyperlinkBase.interpolatedWith (text, 0.3f));

    // The colours from here to soloColourId are constants, so a change of seed leaves them as they
    // are.
    p.set (redColourId, juce::Colour (0xffff0000));
    p.set (orangeRedColourId, juce::Colour (0xffff4500));
    p.set (greenColourId, juce::Colour (0xff008000));
    p.set (blueColourId, juce::Colour (0xff0000ff));
    p.set (greyColourId, juce::Colour (0xff808080));
    p.set (muteColourId, juce::Colour (0xffffff00));
    p.set (soloColourId, juce::Colour (0xffadd8e6));

    // Moves with the theme: 1.5 times the accent's brightness and pale on a light scheme, a third
    // of its brightness on a dark one.
    p.set (accentShadeColourId, p.light ? accent.withMultipliedBrightness (1.5f).withSaturation (0.2f)
                                        : accent.withMultipliedBrightness (0.33f).withSaturation (0.6f));
    // Moves against the theme, 55 % of the way to black on a light scheme and to white on a dark
    // one.
    p.set (accentMixColourId, accent.interpolatedWith (p.light ? juce::Colours::black : juce::Colours::white, 0.55f));
    // Reads the raised colour back from the palette, so that entry has to be set before this line.
    p.set (raisedShadowColourId, p[raisedColourId].darker (0.4f));

    return p;
}

//==============================================================================
std::vector<SkinPalette::Entry> SkinPalette::getWidgetColours() const
{
    using namespace juce;

    const auto& p = *this;
    const auto bg = p[backgroundColourId], field = p[fieldColourId], raised = p[raisedColourId],
               control = p[controlColourId], contrast = p[contrastColourId], accent = p[accentColourId],
               text = p[textColourId];
    const auto none = Colours::transparentBlack;

    // Light text a little dimmed on a dark scheme; dark text on a light one.
    const auto dimText = text.withBrightness (p.light ? 0.2f : 0.8f);

    // Takes the opacity as 0..255, so in the table 0x80 means about half and 0xd9 about 85 %.
    auto alpha = [] (Colour c, int a) { return c.withAlpha ((uint8) a); };

    // Tree rows differ by hue alone: shifts of 0.02 of a turn either way put odd and even rows
    // about 14 degrees apart. A text button's on state is the control colour at twice the opacity
    // of its off state, 0xa8 against 0x54. StyleSheet::applyColourIds registers just the ids
    // listed here, so a widget id left out keeps the colour the look-and-feel already has for it.
    return {
        { ResizableWindow::backgroundColourId,                         control },
        { DocumentWindow::textColourId,                                text },
        { AlertWindow::backgroundColourId,                             bg },
        { AlertWindow::textColourId,                                   text },
        { AlertWindow::outlineColourId,                                control },
        { ProgressBar::backgroundColourId,                             bg },
        { CaretComponent::caretColourId,                               text },
        { TextEditor::backgroundColourId,                              bg },
        { TextEditor::textColourId,                                    text },
        { TextEditor::highlightColourId,                               alpha (text, 0x66) },
        { TextEditor::highlightedTextColourId,                         text },
        { TextEditor::outlineColourId,                                 control },
        { TextEditor::focusedOutlineColourId,                          contrast },
        { ListBox::backgroundColourId,                                 field },
        { ListBox::outlineColourId,                                    contrast },
        { ListBox::textColourId,                                       text },
        { FileChooserDialogBox::titleTextColourId,                     text },
        { TreeView::backgroundColourId,                                raised },
        { TreeView::linesColourId,                                     none },
        { TreeView::selectedItemBackgroundColourId,                    control },
        { TreeView::oddItemsColourId,                                  raised.withRotatedHue (0.02f) },
        { TreeView::evenItemsColourId,                                 raised.withRotatedHue (-0.02f) },
        { DirectoryContentsDisplayComponent::highlightColourId,        raised },
        { DirectoryContentsDisplayComponent::textColourId,             dimText },
        { ScrollBar::backgroundColourId,                               none },
        { ScrollBar::thumbColourId,                                    control },
        { ScrollBar::trackColourId,                                    none },
        { ComboBox::backgroundColourId,                                field },
        { ComboBox::textColourId,                                      dimText },
        { ComboBox::outlineColourId,                                   contrast },
        { ComboBox::buttonColourId,                                    contrast },
        { ComboBox::arrowColourId,                                     control },
        { TabbedButtonBar::tabOutlineColourId,                         raised },
        { TabbedButtonBar::tabTextColourId,                            text },
        { TabbedButtonBar::frontOutlineColourId,                       raised.withMultipliedBrightness (1.3f) },
        { TabbedButtonBar::frontTextColourId,                          accent },
        { TabbedComponent::backgroundColourId,                         none },
        { TabbedComponent::outlineColourId,                            none },
        { Label::backgroundColourId,                                   bg },
        { Label::textColourId,                                         text },
        { Label::outlineColourId,                                      none },
        { PopupMenu::backgroundColourId,                               none },
        { PopupMenu::textColourId,                                     text },
        { PopupMenu::headerTextColourId,                               text.brighter (0.4f) },
        { PopupMenu::highlightedBackgroundColourId,                    alpha (contrast, 0x80) },
        { PopupMenu::highlightedTextColourId,                          text.brighter (0.4f) },
        { Slider::thumbColourId,                                       bg.withBrightness (0.8f) },
        { Slider::trackColourId,                                       bg.withBrightness (0.66f) },
        { Slider::rotarySliderFillColourId,                            raised.brighter (0.4f) },
        { Slider::rotarySliderOutlineColourId,                         raised.brighter (0.4f) },
        { Slider::textBoxTextColourId,                                 alpha (text.darker (0.4f), 0xd9) },
        { Slider::textBoxBackgroundColourId,                           alpha (bg.darker (0.4f), 0xd9) },
        { Slider::textBoxHighlightColourId,                            alpha (text.darker (0.4f), 0xd9) },
        { Slider::textBoxOutlineColourId,                              alpha (control.darker (0.4f), 0xd9) },
        { TextButton::buttonColourId,                                  alpha (control, 0x54) },
        { TextButton::buttonOnColourId,                                alpha (control, 0xa8) },
        { TextButton::textColourOffId,                                 text },
        { TextButton::textColourOnId,                                  text },
        { MidiKeyboardComponent::whiteNoteColourId,                    control.withBrightness (0.75f) },
        { MidiKeyboardComponent::blackNoteColourId,                    control.withBrightness (0.1f) },
        { MidiKeyboardComponent::keySeparatorLineColourId,             alpha (field, 0x80) },
        { MidiKeyboardComponent::mouseOverKeyOverlayColourId,          alpha (accent, 0xa8) },
        { MidiKeyboardComponent::keyDownOverlayColourId,               accent },
        { MidiKeyboardComponent::shadowColourId,                       alpha (field, 0x80) },
        { KeyboardComponentBase::upDownButtonBackgroundColourId,       raised },
        { KeyboardComponentBase::upDownButtonArrowColourId,            text },
        { FileSearchPathListComponent::backgroundColourId,             control },
        { TooltipWindow::backgroundColourId,                           bg },
        { TooltipWindow::textColourId,                                 text },
        { TooltipWindow::outlineColourId,                              text },
        { HyperlinkButton::textColourId,                               p[hyperlinkColourId] },
    };
}
