/*
 * Paints widgets from palette colours looked up at paint time. Buttons share one path:
 * buttonBodyColour turns the mouse, enabled and toggle state into a translucent top colour,
 * paintButtonBody paints with it, and legibleOnButton works it out again to find a text or symbol
 * colour that reads on it. Both need the same state flags, or the text is matched to a body that
 * is not on screen. Some callbacks also write to what they draw: drawable shapes keep the fill and
 * stroke set here, and labels keep an editor text colour, so those changes outlast the paint.
 */
#include "editor/StyleSheet.h"

#include "editor/PaintHelpers.h"

#include <cmath>

// How the skin draws JUCE's stock widgets: soft gradients in the palette,
// turned slightly in hue by where a widget sits or how big it is. Every
// callback not listed here keeps LookAndFeel_V4's drawing.

using namespace juce;

namespace
{
    using P = SkinPalette;

    // Pixels that make one full turn of the hue, as withRotatedHue counts a whole turn as 1. A
    // button at x + y = 1500 is turned by 0.1, or 36 degrees.
    constexpr float hueDivisor = 15000.0f;
    constexpr float bodyShade = 0.7f; // the body's darker end, against its top colour
    const Colour gold (0xffffd700);

    // The cast picks the byte overload of withAlpha; the other overload takes a float from 0 to 1.
    // Values must stay within 0 to 255, as the cast wraps larger ones.
    Colour withAlphaByte (Colour c, int a) { return c.withAlpha ((uint8) a); }

    /** The component's colour of a palette id, turned by a hue shift. */
    Colour shifted (const Component& c, int id, float hueShift)
    {
        return findSkinColour (c, id).withRotatedHue (hueShift);
    }

    bool isMouseButtonDownOn (const Component& c)
    {
        // Goes through all mouse sources, so a touch counts as well as the main pointer. The
        // component under the pointer must be this very one; a press on a child does not count.
        for (auto& source : Desktop::getInstance().getMouseSources())
            if (source.getComponentUnderMouse() == &c && source.isDragging())
                return true;

        return false;
    }

    uint8 alphaByte (float a) noexcept
    {
        // The ends are settled before the multiplication, so the cast never sees a value outside 0
        // to 255. For example, 0.6 gives 153.
        return a <= 0.0f ? 0 : (a >= 1.0f ? 255 : (uint8) roundToInt (a * 255.0f));
    }
}

//==============================================================================
void StyleSheet::drawScrollbar (Graphics& g, ScrollBar& bar, int x, int y, int width, int height,
                                bool vertical, int thumbStart, int thumbSize, bool, bool)
{
    g.setColour (bar.findColour (ScrollBar::backgroundColourId));
    g.fillRect (x, y, width, height);

    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    Path track, thumb;
    if (vertical)
    {
        // The radius is half the inset thickness, which gives fully round ends: a bar 10 wide has
        // a track 8 wide with radius 4, and a thumb 6 wide with radius 3.
        track.addRoundedRectangle (fx + 1.0f, fy + 1.0f, fw - 2.0f, fh - 2.0f, (fw - 2.0f) / 2.0f);
        // With no thumb the path stays empty, and the fills and the stroke below draw nothing. The
        // length is held at 0 for thumbs shorter than the 4 pixels of inset.
        if (thumbSize > 0)
            thumb.addRoundedRectangle (fx + 2.0f, (float) thumbStart + 2.0f, fw - 4.0f,
                                       jmax (0.0f, (float) thumbSize - 4.0f), (fw - 4.0f) / 2.0f);
    }
    else
    {
        track.addRoundedRectangle (fx + 1.0f, fy + 1.0f, fw - 2.0f, fh - 2.0f, (fh - 2.0f) / 2.0f);
        if (thumbSize > 0)
            thumb.addRoundedRectangle ((float) thumbStart + 2.0f, fy + 2.0f, jmax (0.0f, (float) thumbSize - 4.0f),
                                       fh - 4.0f, (fh - 4.0f) / 2.0f);
    }

    g.setColour (bar.findColour (ScrollBar::trackColourId));
    g.fillPath (track);

    // Shading across the bar's thickness, from 0.6 of it to the far edge.
    const auto from = vertical ? Point<float> (fx + 0.6f * fw, 0.0f) : Point<float> (0.0f, fy + 0.6f * fh);
    // For a vertical bar 10 wide at x = 0 the shading runs from 6 to 10. Left of 6 the gradient
    // holds its first colour, which is clear for the track.
    const auto to = vertical ? Point<float> (fx + fw, 0.0f) : Point<float> (0.0f, fy + fh);

    g.setGradientFill (ColourGradient (Colours::transparentBlack, from, withAlphaByte (Colours::black, 0x19), to, false));
    g.fillPath (track);

    g.setColour (bar.findColour (ScrollBar::thumbColourId));
    g.fillPath (thumb);

    {
        Graphics::ScopedSaveState state (g);
        // The thumb's gradient runs the other way, dark first, so its first colour would tint the
        // whole near side. Clipping to the far half keeps that side plain. The saved state then
        // restores the clip, so the outline below goes round the whole thumb.
        g.reduceClipRegion (vertical ? Rectangle<int> (x + width / 2, y, width, height)
                                     : Rectangle<int> (x, y + height / 2, width, height));
        g.setGradientFill (ColourGradient (withAlphaByte (Colours::black, 0x10), from, Colours::transparentBlack, to, false));
        g.fillPath (thumb);
    }

    g.setColour (withAlphaByte (Colours::black, 0x4c));
    g.strokePath (thumb, PathStrokeType (0.4f));
}

int StyleSheet::getDefaultScrollbarWidth()
{
    return 10;
}

//==============================================================================
Colour StyleSheet::buttonBodyColour (const Component& c, bool mouseOver, bool mouseDown, bool toggleState)
{
    const auto base = findSkinColour (c, mouseDown ? TextButton::buttonOnColourId : TextButton::buttonColourId);

    // The cap of 0.5 leaves room for the lifts: hover and enabled bring it to 0.9 at most. An "on"
    // button then reaches 1.1, cut to 1, while an "off" one ends at 0.675.
    auto b = jlimit (0.0f, 0.5f, base.getBrightness());
    if (mouseOver)
        b += 0.2f;
    if (c.isEnabled())
        b += 0.2f;
    const auto s = jlimit (0.0f, 0.3f, base.getSaturation());
    const auto a = jlimit (0.0f, 0.6f, base.getFloatAlpha());

    // The mere presence of "alwaysOn" counts, whatever its value, even false.
    const auto on = toggleState || c.getProperties().contains ("alwaysOn");
    const auto brightness = jlimit (0.0f, 1.0f, on ? b + 0.2f : b * 0.75f);
    const auto bodySaturation = jlimit (0.0f, 0.7f, on ? s + 0.4f : s);
    // Alpha is at most 0.6 when on and 0.3 when off, so the surface behind always shows through
    // the body. This is why legibleOnButton has to test several surfaces.
    const auto alpha = on ? a : a * 0.5f;

    return base.withBrightness (brightness)
               .withSaturation (bodySaturation)
               .withAlpha (alphaByte (alpha))
               .withRotatedHue ((float) (c.getX() + c.getY()) / hueDivisor);
}

Colour StyleSheet::legibleOnButton (const Component& c, Colour symbol, bool mouseOver, bool mouseDown, bool toggleState,
                                    Colour symbolFill)
{
    // The body runs from its top colour to a darker one (see paintButtonBody).
    const auto top = buttonBodyColour (c, mouseOver, mouseDown, toggleState);
    // Must stay the same shade as the bottom colour in paintButtonBody, or the symbol is tested
    // against a colour that is not painted.
    const auto bottom = top.withMultipliedBrightness (bodyShade);
    const auto raised = findSkinColour (c, P::raisedColourId);
    // Since the body is translucent, three surfaces are assumed behind it: raised, raised at three
    // quarters of its brightness, and the background. Each is tested under both ends of the body's
    // gradient.
    const auto shaded = raised.withMultipliedBrightness (0.75f);
    const auto background = findSkinColour (c, P::backgroundColourId);
    // A stroke must also read against the fill it outlines, so that fill is laid over the body as
    // a seventh surface. Without a fill this repeats the first entry of the list and adds no
    // demand.
    const auto fill = symbolFill.isTransparent() ? raised.overlaidWith (top) : raised.overlaidWith (top).overlaidWith (symbolFill);
    return legibleOnAll (symbol, { raised.overlaidWith (top), raised.overlaidWith (bottom),
                                   shaded.overlaidWith (top), shaded.overlaidWith (bottom),
                                   background.overlaidWith (top), background.overlaidWith (bottom), fill },
                         background.withAlpha (highlightVeilAlpha));
}

void StyleSheet::makeSymbolLegible (const Component& c, DrawableShape& symbol, bool mouseOver, bool mouseDown, bool toggleState)
{
    // A gradient or image fill has no single colour to test, so it is treated as transparent and
    // left alone.
    const auto fill = symbol.getFill().isColour() ? symbol.getFill().colour : Colour();
    const auto& stroke = symbol.getStrokeFill();
    // A visible stroke carries the symbol, so only it is adjusted and the fill is kept as a
    // surface to read against. A stroke that is transparent or has no thickness does not count,
    // and then the fill is adjusted instead.
    if (stroke.isColour() && ! stroke.colour.isTransparent() && symbol.getStrokeType().getStrokeThickness() > 0.0f)
        symbol.setStrokeFill (legibleOnButton (c, stroke.colour, mouseOver, mouseDown, toggleState, fill));
    else if (! fill.isTransparent())
        symbol.setFill (legibleOnButton (c, fill, mouseOver, mouseDown, toggleState));
}

void StyleSheet::paintButtonBody (Graphics& g, Component& c, bool mouseOver, bool mouseDown, bool toggleState)
{
    const auto w = c.getWidth(), h = c.getHeight();
    // Also keeps the corner radius positive: at the smallest height, 10, the integer division
    // gives 10 / 3 - 2 = 1.
    if (w < 10 || h < 10)
        return;

    const auto top = buttonBodyColour (c, mouseOver, mouseDown, toggleState);
    const auto bottom = top.withMultipliedBrightness (bodyShade);

    // Here the property's value counts, unlike "alwaysOn"; a missing property reads as false and
    // gives rounded corners.
    const auto square = (bool) c.getProperties()["square"];
    const auto corner = (float) (h / 3 - 2);
    const Rectangle<float> area (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f);

    Path shape;
    if (square)
        shape.addRectangle (area);
    else
        shape.addRoundedRectangle (area, corner);

    // The gradient is radial, centred on the top left corner and reaching its second colour at the
    // bottom right one. On a body of 30 x 40 its radius is 50.
    g.setGradientFill (ColourGradient (top, 0.0f, 0.0f, bottom, (float) w, (float) h, true));
    g.fillPath (shape);

    // The rim runs from much darker than the body at the top left to twice its brightness at the
    // bottom right, cut off at full brightness.
    g.setGradientFill (ColourGradient (top.withMultipliedBrightness (0.3f), 0.0f, 0.0f,
                                       top.withMultipliedBrightness (2.0f), (float) w, (float) h, true));
    if (square)
        g.drawRect (area, 1.0f);
    else
        g.drawRoundedRectangle (area, corner, 1.0f);
}

void StyleSheet::drawButtonBackground (Graphics& g, Button& button, const Colour&, bool highlighted, bool down)
{
    // JUCE also comes here for a DrawableButton whose style puts the image on a button background;
    // its other styles go to drawDrawableButton. The body must be painted with the same flags that
    // makeSymbolLegible gets below.
    paintButtonBody (g, button, highlighted, down, button.getToggleState());

    // An image on the body keeps its colours where they stand out from it.
    if (auto* drawable = dynamic_cast<DrawableButton*> (&button))
        if (auto* shape = dynamic_cast<DrawableShape*> (drawable->getNormalImage()))
            makeSymbolLegible (button, *shape, highlighted, down, button.getToggleState());
}

Font StyleSheet::getTextButtonFont (TextButton&, int buttonHeight)
{
    // The size stops growing at a height of about 23 pixels: a button 20 high gets 14, one 30 high
    // gets 16.
    return Font (jmin (0.7f * (float) buttonHeight, 16.0f));
}

void StyleSheet::drawButtonText (Graphics& g, TextButton& button, bool highlighted, bool down)
{
    // The text is inset by 4 on each side, so a button 12 wide has just 4 pixels left for it.
    if (button.getWidth() <= 11 || button.getHeight() <= 11)
        return;

    g.setFont (getTextButtonFont (button, button.getHeight()));

    // Read against the body and the surface that shows through it.
    auto colour = legibleOnButton (button, shifted (button, TextButton::textColourOnId, (float) (button.getX() + button.getY()) / hueDivisor),
                                   highlighted, down, button.getToggleState());
    // Dimmed after the legibility step, so that step does not bring the disabled text back to full
    // strength.
    if (! button.isEnabled())
        colour = withAlphaByte (colour, 0x80);

    g.setColour (colour);
    g.drawFittedText (button.getButtonText(), 4, 4, button.getWidth() - 8, button.getHeight() - 8,
                      Justification::centred, 2);
}

void StyleSheet::drawToggleButton (Graphics& g, ToggleButton& button, bool, bool)
{
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();

    const auto text = findSkinColour (button, P::textColourId);
    // When off, the frame is drawn at about a third of full alpha (0x54 of 255) and half the
    // saturation.
    const auto colour = button.getToggleState() ? gold : withAlphaByte (text, 0x54).withMultipliedSaturation (0.5f);

    g.setColour (colour);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 5.0f, 0.7f);

    // The text reads in both states; the frame alone shows the state.
    const auto behind = findSkinColour (button, P::raisedColourId);
    // The "off" text starts from the text colour without the frame's low alpha, and either colour
    // is then adjusted to read on the raised surface.
    g.setColour (legibleOn (button.getToggleState() ? gold : text.withMultipliedSaturation (0.5f), behind));
    g.setFont (Font (jmin (0.75f * h, 12.0f)));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), Justification::centred, 10);
}

void StyleSheet::drawDrawableButton (Graphics& g, DrawableButton& button, bool, bool)
{
    const auto on = button.getToggleState();
    // The state is asked from the button and the mouse sources, as the two flags passed in are
    // ignored. These same values go to the body and to makeSymbolLegible at the end.
    const auto over = button.isMouseOver (false), down = isMouseButtonDownOn (button);
    paintButtonBody (g, button, over, down, on);

    // The normal image, or the "on" image while the button is on.
    auto* shape = dynamic_cast<DrawableShape*> (button.getNormalImage());
    // A missing image, or one that is not a single shape, such as a bitmap or a composite, gets
    // the body alone and keeps its own colours.
    if (shape == nullptr)
        return;

    // Lines and fill in brightnesses that stand apart from the background.
    const auto c = std::fmod ((double) findColour (P::backgroundColourId).getBrightness() + 0.33, 1.0);
    // With a background brightness of 0.2, c is 0.53. Off, the stroke gets 0.53 * 0.8 + 0.2 =
    // 0.624; on, 0.718. The fill is taken half the scale away, wrapped past 1 and squeezed into
    // 0.2 to 1: about 0.30 off and 0.37 on.
    const auto strokeBrightness = (float) (on ? c * 0.6 + 0.4 : c * 0.8 + 0.2);
    const auto fillBrightness = (float) (std::fmod (strokeBrightness + 0.5, 1.0) * 0.8 + 0.2);

    // The lines then stand out from the body, what shows through it and the
    // symbol's own fill, which they outline.
    shape->setFill (shape->getFill().colour.withBrightness (fillBrightness));
    // Only the brightness changes; alpha is kept, so a transparent stroke or fill stays invisible
    // and makeSymbolLegible still passes over it.
    shape->setStrokeFill (shape->getStrokeFill().colour.withBrightness (strokeBrightness));

    auto stroke = shape->getStrokeType();
    // Set only when it differs, so a shape that already has this width is not given a new stroke
    // type at every paint.
    if (stroke.getStrokeThickness() != 1.5f)
    {
        stroke.setStrokeThickness (1.5f);
        shape->setStrokeType (stroke);
    }

    // Comes last because it tests the stroke's thickness and reads the colours set above. Earlier,
    // its choice would be overwritten by the brightnesses.
    makeSymbolLegible (button, *shape, over, down, on);
}

//==============================================================================
void StyleSheet::fillTextEditorBackground (Graphics& g, int, int, TextEditor& editor)
{
    g.fillAll (editor.isEnabled() ? editor.findColour (TextEditor::backgroundColourId)
                                  : findSkinColour (editor, P::raisedColourId));
}

void StyleSheet::drawTextEditorOutline (Graphics& g, int width, int height, TextEditor& editor)
{
    const auto outline = editor.findColour (TextEditor::outlineColourId);

    if (! editor.isEnabled())
        g.setColour (withAlphaByte (outline, 0x80));
    else if (! editor.isReadOnly() && editor.hasKeyboardFocus (true))
        g.setColour (editor.findColour (TextEditor::focusedOutlineColourId));
    else
        g.setColour (outline);

    g.drawRect (0, 0, width, height);
}

//==============================================================================
void StyleSheet::drawTreeviewPlusMinusBox (Graphics& g, const Rectangle<float>& area, Colour background,
                                           bool isOpen, bool isMouseOver)
{
    // The triangle is built in a unit square, pointing down when open and right when closed, and
    // is scaled into its box at the end.
    Path triangle;
    if (isOpen)
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);
    else
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);

    // Full contrast gives black or white, and a brightness of 0.5 turns either into the same mid
    // grey. Only the alpha then tells hover from rest.
    g.setColour (background.contrasting (1.0f).withAlpha (isMouseOver ? 0.8f : 0.5f).withBrightness (0.5f));

    // The box takes the middle half of the height: in an area 20 high it starts 5 down and is 10
    // high. The limits keep narrow areas from giving negative sizes.
    const Rectangle<float> box (area.getX() + 2.0f, area.getY() + area.getHeight() / 4.0f,
                                jmax (0.0f, area.getWidth() - 4.0f), jmax (0.0f, area.getHeight() / 2.0f));
    if (! box.isEmpty())
        g.fillPath (triangle, triangle.getTransformToScaleToFit (box, true));
}

//==============================================================================
void StyleSheet::drawPopupMenuBackground (Graphics& g, int width, int height)
{
    // Depends on the menu's size, not its place: 300 x 450 gives 750 * 1.1 / 15000 = 0.055 of a
    // turn.
    const auto hue = (float) (width + height) * 1.1f / hueDivisor;
    const auto w = (float) width, h = (float) height;

    g.setGradientFill (ColourGradient (findColour (P::raisedColourId), 0.0f, 0.0f,
                                       findColour (P::backgroundColourId).darker (0.4f).withRotatedHue (hue), w, h, true));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    const auto outline = findColour (P::contrastColourId);
    g.setGradientFill (ColourGradient (outline, 0.0f, 0.0f, outline.withRotatedHue (hue), w, h, true));
    // The half pixel inset puts the middle of the 1 pixel line inside the edge, so none of it is
    // cut off.
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 4.0f, 1.0f);
}

void StyleSheet::drawPopupMenuSectionHeader (Graphics& g, const Rectangle<int>& area, const String& sectionName)
{
    const auto hue = (float) (area.getX() / 2 + area.getY() / 2) / hueDivisor;

    g.setColour (findColour (P::raisedColourId).withRotatedHue (hue));
    g.fillRect (area);

    g.setFont (getPopupMenuFont().boldened());
    g.setColour (findColour (PopupMenu::headerTextColourId).withRotatedHue (hue));
    // The text is aligned to the bottom of the upper four fifths of the row: in a row 20 high it
    // ends at 16, leaving a gap below.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), Justification::bottomLeft, 1);
}

//==============================================================================
void StyleSheet::drawComboBox (Graphics& g, int, int, bool, int, int, int, int, ComboBox& box)
{
    // The fill comes first because the rest is painted over it. The size and button area passed in
    // are not used; the helpers get the box itself.
    g.fillAll (withAlphaByte (findSkinColour (box, P::fieldColourId), 0xa8));
    paintComboArrows (g, box);
    paintControlBackground (g, box);
    paintPanelBackground (g, box);
}

//==============================================================================
void StyleSheet::drawLabel (Graphics& g, Label& label)
{
    // The label's inline editor takes the skin's text colour.
    label.setColour (TextEditor::textColourId, findColour (TextEditor::textColourId));

    const auto w = label.getWidth(), h = label.getHeight();
    if (w < 10)
        return;

    g.setColour (label.findColour (Label::outlineColourId));
    g.drawRect (label.getLocalBounds());

    // The inline editor shows the text during editing, so drawing it here as well would put it
    // there twice. The outline above is still drawn.
    if (label.isBeingEdited())
        return;

    const auto colour = label.findColour (Label::textColourId);
    g.setColour (label.isEnabled() ? colour : colour.withMultipliedAlpha (0.25f));
    g.setFont (label.getFont());
    // The line limit is at least 1, even for labels under 7 pixels high, where h - 6 is zero or
    // negative.
    g.drawFittedText (labelTextToShow (label.getName(), label.getText()), 3, 3, w - 6, h - 6,
                      label.getJustificationType(), jmax (1, h - 6), label.getMinimumHorizontalScale());
}

//==============================================================================
void StyleSheet::drawLinearSlider (Graphics& g, int x, int y, int width, int height,
                                   float sliderPos, float minSliderPos, float maxSliderPos,
                                   Slider::SliderStyle style, Slider& slider)
{
    if (style != Slider::TwoValueHorizontal && style != Slider::TwoValueVertical)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    // A band between the two values, with an edge line at each, along x.
    const auto enabled = slider.isEnabled();
    const auto text = findColour (P::textColourId);
    // The band fills the middle half of the height: with y = 0 and height 20 it runs from 5 to 15,
    // while the edge lines below span the full height.
    const auto top = (float) (y + height / 4), bandHeight = (float) (height / 2);

    g.setColour (withAlphaByte (findColour (P::fieldColourId), 0x80));
    g.fillRoundedRectangle ((float) x, top, (float) width, bandHeight, 4.0f);

    g.setColour (withAlphaByte (text, enabled ? 0x80 : 0x40));
    g.fillRoundedRectangle (minSliderPos, top, maxSliderPos - minSliderPos, bandHeight, 4.0f);

    g.setColour (enabled ? text : text.withMultipliedBrightness (0.5f));
    g.drawLine (minSliderPos, (float) y, minSliderPos, (float) (y + height), 3.0f);
    g.drawLine (maxSliderPos, (float) y, maxSliderPos, (float) (y + height), 3.0f);
}

void StyleSheet::drawLinearSliderBackground (Graphics& g, int x, int y, int width, int height,
                                             float, float, float, Slider::SliderStyle, Slider& slider)
{
    // The groove is 2 pixels thinner than the thumb's radius; a radius of 2 or less leaves nothing
    // to draw.
    const auto r = (float) (getSliderThumbRadius (slider) - 2);
    if (r <= 0.0f)
        return;

    const auto track = slider.findColour (Slider::trackColourId);
    const auto c1 = track.overlaidWith (Colours::black.withAlpha (slider.isEnabled() ? 0.5f : 0.13f));
    const auto c2 = track.overlaidWith (withAlphaByte (Colours::black, 0x14));

    Path groove;
    if (slider.isHorizontal())
    {
        // Centres the groove across the slider: height 30 and r = 8 put its top at 11. It is also
        // made longer by half of r at each end, so its round ends lie beyond the thumb's travel.
        const auto iy = (float) y + (float) height / 2.0f - r / 2.0f;
        g.setGradientFill (ColourGradient (c1, 0.0f, iy, c2, 0.0f, iy + r, false));
        groove.addRoundedRectangle ((float) x - r / 2.0f, iy, (float) width + r, r, 5.0f);
    }
    else
    {
        const auto ix = (float) x + (float) width / 2.0f - r / 2.0f;
        g.setGradientFill (ColourGradient (c1, ix, 0.0f, c2, ix + r, 0.0f, false));
        groove.addRoundedRectangle (ix, (float) y - r / 2.0f, r, (float) height + r, 5.0f);
    }

    g.fillPath (groove);
    g.setColour (findSkinColour (slider, P::contrastColourId));
    g.strokePath (groove, PathStrokeType (0.5f));
}

void StyleSheet::drawLinearSliderThumb (Graphics& g, int, int, int width, int height,
                                        float sliderPos, float, float, Slider::SliderStyle style, Slider& slider)
{
    const auto hue = (float) slider.getX() * 1.1f / hueDivisor;
    const auto c0 = shifted (slider, P::backgroundColourId, hue), c1 = shifted (slider, P::raisedColourId, hue),
               c6 = shifted (slider, P::textColourId, hue), c20 = shifted (slider, P::controlColourId, hue);

    if (style == Slider::LinearHorizontal)
    {
        const auto q = height / 4;
        // Keeps the handle inside the slider: 200 wide and 20 high gives q = 5, so the centre
        // stays within 5 to 195. The lower limit is applied last and wins when the slider is too
        // narrow for both.
        const auto d = jmax (q, jmin (slider.getWidth() - q, (int) sliderPos));
        const auto fd = (float) d, fq = (float) q, fh = (float) height, half = (float) (height / 2);

        ColourGradient body (c20, 0.0f, 0.0f, c1, 0.0f, fh, false);
        // Two stops of the same colour make a flat band from 0.3 to 0.6 of the height, with the
        // shading above and below it.
        body.addColour (0.3, c0);
        body.addColour (0.6, c0);
        g.setGradientFill (body);
        g.fillRoundedRectangle (fd - fq, 0.0f, half, fh, 6.0f);

        // Spacing of the five grip lines: height 36 gives 3, so they lie at 0, 3 and 6 pixels
        // either side of the centre. Below a height of 12 the integer division gives 0 and they
        // coincide.
        const auto s = (float) ((height / 2) / 6);
        Path grip;
        for (auto offset : { 0.0f, -s, s, -2.0f * s, 2.0f * s })
            grip.addLineSegment ({ fd + offset, 4.0f, fd + offset, fh - 4.0f }, 0.7f);
        g.setGradientFill (ColourGradient (c0, 0.0f, 0.0f, c20, 0.0f, fh, false));
        g.fillPath (grip);

        g.setGradientFill (ColourGradient (c6, fd + fq, 0.0f, c0, fd + fq, fh, true));
        g.drawRoundedRectangle (fd - fq, 1.0f, half, fh - 2.0f, 6.0f, 0.5f);
        return;
    }

    const auto w = jmin (width, 35), q = w / 4, sliderHeight = slider.getHeight();
    // Every style other than LinearHorizontal that gets here is drawn as vertical. This check
    // keeps the limits below in order, as jlimit needs its lower bound not to exceed the upper.
    if (q >= sliderHeight - q)
        return;

    // The centre follows the slider's own value, not the position argument.
    const auto p = slider.valueToProportionOfLength (slider.getValue());
    // Flipped because y grows downwards: a proportion of 0.25 on a slider 100 high gives 75. With
    // w = 35, q is 8 and the centre stays within 8 to 92.
    const auto f = (int) jlimit ((double) q, (double) (sliderHeight - q), (1.0 - p) * sliderHeight);
    const auto left = (float) (width / 2 - w / 2), ff = (float) f, fq = (float) q, fw = (float) w;

    // The handle is two strips that meet at the centre in the same colour c0, so the join does not
    // show.
    g.setGradientFill (ColourGradient (c6, 0.0f, ff - fq, c0, 0.0f, ff, false));
    g.fillRoundedRectangle (left, ff - fq, fw, fq, 4.0f);
    g.setGradientFill (ColourGradient (c0, 0.0f, ff, c1, 0.0f, ff + fq, false));
    g.fillRoundedRectangle (left, ff, fw, fq, 4.0f);

    g.setColour (c0);
    g.drawRoundedRectangle (left + 3.0f, ff - (float) (q / 2), fw - 6.0f, fq, 4.0f, 1.0f);
}

void StyleSheet::drawRotarySlider (Graphics&, int, int, int, int, float, float, float, Slider&)
{
    // Stock rotary sliders show only their text box; the program's knobs paint themselves.
}

//==============================================================================
void StyleSheet::drawCornerResizer (Graphics& g, int w, int h, bool, bool)
{
    g.setColour (findColour (P::textColourId));
    // Both lines stop 2 pixels short of the centre: in a 16 x 16 corner each runs from 0 to 6.
    g.drawLine ((float) (w / 2), 0.0f, (float) (w / 2), (float) (h / 2 - 2), 0.5f);
    g.drawLine (0.0f, (float) (h / 2), (float) (w / 2 - 2), (float) (h / 2), 0.5f);
}

void StyleSheet::drawResizableFrame (Graphics& g, int w, int h, const BorderSize<int>& border)
{
    if (border.isEmpty())
        return;

    const auto contentWidth = w - border.getLeftAndRight(), contentHeight = h - border.getTopAndBottom();

    Graphics::ScopedSaveState state (g);
    // The outline lies one pixel outside the content, and excluding the content keeps it clear of
    // the drawing. The saved state undoes the clip afterwards.
    g.excludeClipRegion ({ border.getLeft(), border.getTop(), contentWidth, contentHeight });
    g.setColour (findColour (P::backgroundColourId));
    g.drawRect (border.getLeft() - 1, border.getTop() - 1, jmax (0, contentWidth + 2), jmax (0, contentHeight + 2));
}

//==============================================================================
int StyleSheet::getTabButtonBestWidth (TabBarButton& button, int tabDepth)
{
    const auto textWidth = (int) std::ceil (Font ((float) tabDepth * 0.6f).getStringWidthFloat (button.getButtonText().trim()));
    // The 20 is added after the limits, so the real range is wider than they suggest: a depth of
    // 30 gives widths from 80 to 260.
    return jlimit (2 * tabDepth, 8 * tabDepth, textWidth + 2 * getTabButtonOverlap (tabDepth)) + 20;
}

//==============================================================================
void StyleSheet::drawTableHeaderBackground (Graphics& g, TableHeaderComponent& header)
{
    const auto w = (float) header.getWidth(), h = (float) header.getHeight();
    const auto raised = findColour (P::raisedColourId);

    g.setGradientFill (ColourGradient::vertical (raised, 0.0f, findColour (P::controlColourId), h));
    g.fillAll();

    g.setColour (raised);
    g.drawLine (0.0f, h, w, h);
}

void StyleSheet::drawTableHeaderColumn (Graphics& g, TableHeaderComponent&, const String& columnName,
                                        int, int width, int height, bool, bool, int columnFlags)
{
    auto title = capitaliseFirstLetter (columnName);
    // Compared after the capitalising step, so the match is on its result and not on the raw
    // column name.
    if (title == "User_Name")
        title = "User";

    g.setFont (Font (13.0f));
    // The header's gradient halfway down, about where the text sits, stands for the whole
    // background in the legibility test.
    const auto behind = findColour (P::raisedColourId).interpolatedWith (findColour (P::controlColourId), 0.5f);
    g.setColour (legibleOn (findColour (P::textColourId).interpolatedWith (behind, 0.3f), behind));
    g.drawText (title, 4, 4, width - 8, height - 8, Justification::centredLeft, false);

    const auto forwards = (columnFlags & TableHeaderComponent::sortedForwards) != 0;
    const auto backwards = (columnFlags & TableHeaderComponent::sortedBackwards) != 0;

    if (forwards || backwards)
    {
        const auto h = (float) height, x0 = (float) (width - height);
        // u is the tip and b the base. In a column 100 wide and 20 high, forwards puts the tip at
        // (85, 7) above a base at y = 13, pointing up; backwards swaps the two heights and points
        // down.
        const auto u = h * (forwards ? 0.35f : 0.65f), b = h - u;

        Path arrow;
        arrow.addTriangle (x0, b, x0 + h / 4.0f, u, x0 + h / 2.0f, b);
        g.setColour (findColour (P::accentColourId));
        g.fillPath (arrow);
    }

    // The divider stops 3 pixels short at top and bottom, so a height of 6 or less leaves no line.
    if (height > 6)
    {
        g.setColour (findColour (P::raisedColourId));
        g.fillRect (width - 1, 3, 1, height - 6);
    }
}
