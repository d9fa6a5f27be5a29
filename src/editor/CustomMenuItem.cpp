/*
 * Draws a menu row in layers: translucent fills for highlight and tick, then the icon, then the
 * text. While filling, paint tracks what the menu's lightest and darkest background turn into, and
 * picks icon and text colours that are legible on both. getIdealSize and paint share the same
 * measures, so a row of ideal size has room for its whole text.
 */
#include "editor/CustomMenuItem.h"

#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"

#include <cmath>

namespace
{
    using P = SkinPalette;

    constexpr juce::uint8 rowFillAlpha = 0x80;
    constexpr float tickHueTurn = 0.15f;
    constexpr int iconInset = 6, stretchedInsetX = 10, stretchedInsetY = 3;
}

CustomMenuItem::CustomMenuItem (const juce::DrawablePath& i, const juce::String& t, bool isTicked)
    : juce::PopupMenu::CustomComponent (true), icon (i), text (t), ticked (isTicked)
{
    // Only the row's own copy of the icon gets the thin lines.
    auto stroke = icon.getStrokeType();
    stroke.setStrokeThickness (1.0f);
    icon.setStrokeType (stroke);
}

CustomMenuItem::~CustomMenuItem() = default;

juce::Font CustomMenuItem::textFont()
{
    return juce::Font (14.0f);
}

void CustomMenuItem::getIdealSize (int& w, int& h)
{
    h = idealHeight;
    // A text 90.3 wide needs 25 + 91 + 8 = 124; rounding up keeps its last fraction of a pixel.
    w = text.isEmpty() ? idealWidth
                       : juce::jmax (idealWidth, h + (int) std::ceil (textFont().getStringWidthFloat (text)) + textPadding);
}

bool CustomMenuItem::isRowHighlighted() const
{
    if (isItemHighlighted())
        return true;

    for (auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();
        // A mouse or pen counts while merely hovering, a touch source only while it is pressed
        // down.
        if (under != nullptr && (under == this || isParentOf (under)) && (source.isDragging() || ! source.isTouch()))
            return true;
    }

    return false;
}

void CustomMenuItem::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto row = juce::Rectangle<int> (2, 2, w - 4, h - 4);
    const auto contrast = findSkinColour (*this, P::contrastColourId);

    // What the row stands on: the menu's gradient, from its lit to its dark end.
    auto lit = findSkinColour (*this, P::raisedColourId);
    auto dark = findSkinColour (*this, P::backgroundColourId).darker (0.4f);
    const auto fillRow = [&] (juce::Colour fill)
    {
        g.setColour (fill);
        g.fillRect (row);
        lit = lit.overlaidWith (fill);
        dark = dark.overlaidWith (fill);
    };

    if (isRowHighlighted())
        fillRow (contrast.withAlpha (rowFillAlpha));

    // Laid over the highlight rather than replacing it, so a ticked row still changes under the
    // pointer.
    if (ticked)
        fillRow (contrast.withRotatedHue (tickHueTurn).withAlpha (rowFillAlpha));

    // The icon's lines and the text stand out from the row wherever the menu lies.
    const auto legible = [&] (juce::Colour c) { return legibleOnAll (c, { lit, dark }); };
    // Recoloured on a copy, so each paint starts again from the icon's own colours. Gradients,
    // image fills and transparent parts stay as they are.
    auto shown = icon;
    if (const auto stroke = shown.getStrokeFill(); stroke.isColour() && ! stroke.colour.isTransparent())
        shown.setStrokeFill (legible (stroke.colour));
    if (const auto fill = shown.getFill(); fill.isColour() && ! fill.colour.isTransparent())
        shown.setFill (legible (fill.colour));

    if (text.isEmpty())
    {
        const juce::Rectangle<float> area ((float) stretchedInsetX, (float) stretchedInsetY,
                                           (float) juce::jmax (w - 2 * stretchedInsetX, 0),
                                           (float) juce::jmax (h - 2 * stretchedInsetY, 0));
        shown.drawWithin (g, area, juce::RectanglePlacement::stretchToFit, 1.0f);
        return;
    }

    // A row 25 high gives a 13-pixel square; the lower bound of 0 keeps a very flat row from a
    // negative size.
    const auto side = (float) juce::jmax (h - 2 * iconInset, 0);
    shown.drawWithin (g, { (float) iconInset, (float) iconInset, side, side }, juce::RectanglePlacement::centred, 1.0f);

    g.setColour (legible (findSkinColour (*this, P::textColourId)));
    g.setFont (textFont());
    // Starts after the icon's square: in a row 124 wide and 25 high the text gets 124 - 25 - 8 =
    // 91 pixels.
    g.drawText (text, juce::Rectangle<int> (h, 0, w - h - textPadding, h), juce::Justification::left, true);
}
