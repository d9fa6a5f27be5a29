/*
 * Turns mouse presses into gestures on one parameter and paints that parameter's state. A press
 * sets the value through the parameter, and the attachment's callback repaints; the parameter's
 * change messages lead to refresh, which updates glow and colours. The constructor calls
 * getMidiParam first, so param is never null afterwards. ownsGesture links mouseDown, mouseUp and
 * the destructor: whichever of the last two comes first ends the gesture that the press began.
 */
#include "editor/BV_Button.h"

#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"
#include "editor/StyleSheet.h"

namespace
{
    const juce::Colour learningMappedColour { 0xffffa500 }, learningUnmappedColour { 0xff008000 },
                       blueColour { 0xff0000ff };
    constexpr float glowRadiusShown = 3.0f;
    constexpr int minimumTextSize = 10;

    juce::Colour withScaledAlpha (juce::Colour c, float factor)
    {
        // An alpha of 200 at factor 0.5 becomes 100; the cap keeps factors above 1 from wrapping
        // round in the 8-bit value.
        return c.withAlpha ((juce::uint8) juce::jmin (255, (int) ((float) c.getAlpha() * factor)));
    }
}

BV_Button::BV_Button (MidiParam* p)
    : ParamLinkableComponent ("noname"), param (p)
{
    glow.setGlowProperties (glowRadius, glowColour);

    auto* mp = getMidiParam();
    auto* vo = mp->getValueObject();

    if (vo != nullptr)
    {
        juce::Component::setName (mp->getName (10));

        const juce::Colour c (vo->getColour());
        setColour (juce::TextButton::buttonOnColourId, withScaledAlpha (c, 0.5f));
        setColour (juce::TextButton::buttonColourId, withScaledAlpha (c, 0.15f));
    }

    attachment = std::make_unique<PolledParameterAttachment> (*mp, [this] (float) { repaint(); });
    attachment->sendInitialUpdate();

    setRepaintsOnMouseActivity (true);
    mp->addChangeListener (this);
    refresh();
}

BV_Button::~BV_Button()
{
    // An open gesture is closed while the parameter still exists. The placeholder goes last
    // because the gesture, the listener and the attachment may all refer to it.
    endOwnGesture();
    param->removeChangeListener (this);
    attachment.reset();
    // The component only points to its effect, and glow is a member that dies before the base
    // class.
    setComponentEffect (nullptr);
    placeholder.reset();
}

MidiParam* BV_Button::getMidiParam()
{
    if (param == nullptr)
    {
        placeholder = std::make_unique<MidiParam> ("button", juce::NormalisableRange<float> (0.0f, 1.0f));
        param = placeholder.get();
    }

    return param;
}

void BV_Button::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

void BV_Button::setGlow (float radius, juce::Colour colour)
{
    glowRadius = radius;
    glowColour = colour;
    glow.setGlowProperties (radius, colour);

    // The glow costs an image per paint: it is installed only while it shows.
    auto* wanted = radius > 0.0f ? &glow : nullptr;
    if (getComponentEffect() != wanted)
        setComponentEffect (wanted);
}

void BV_Button::refresh()
{
    auto* vo = param->getValueObject();
    if (vo == nullptr)
        return;

    // Learning takes precedence over automation, so a parameter with both shows the learn colour.
    if (param->isLearning())
        setGlow (glowRadiusShown, param->hasMappings() ? learningMappedColour : learningUnmappedColour);
    else if (param->isAutomated())
        setGlow (glowRadiusShown, findSkinColour (*this, SkinPalette::contrastColourId).interpolatedWith (blueColour, 0.5f));
    else
        setGlow (0.0f, blueColour);

    setColour (juce::TextButton::buttonColourId, juce::Colour (vo->getColour()));
    setColour (SkinPalette::controlColourId, juce::Colour (vo->getColour()));

    if (owner != nullptr)
        juce::Component::setName (param->getName (10));

    repaint();
}

void BV_Button::endOwnGesture()
{
    if (ownsGesture)
    {
        // Cleared before the call, so that a nested or repeated call cannot end the gesture twice.
        ownsGesture = false;
        param->endGesture();
    }
}

void BV_Button::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    // The menu comes before the gesture, so a press that it handles neither changes the value nor
    // leaves a gesture open.
    if (param->showButtonMidiMenu (this))
        return;

    auto* vo = param->getValueObject();
    const auto raw = vo != nullptr ? vo->getValue() : 0.0f;

    ownsGesture = true;
    param->beginGesture();

    // Only a press that finds the value at 0 is held at 1. In momentary mode with another value
    // the press falls through to the toggle below.
    if (param->learnMode == MidiParam::momentaryMode && raw == 0.0f)
    {
        param->setValueNormalised (1.0f, false, 0.0);
        return;
    }

    // A toggle: the value snapped and normalised in the range decides.
    const auto range = param->getFullRange();
    // In a range of 0 to 127 with step 1, a raw 0.3 snaps to 0 and the press sets 1; a raw 64
    // normalises to about 0.5 and the press sets 0.
    const auto n = range.convertTo0to1 (range.snapToLegalValue (raw));
    param->setValueNormalised (n == 0.0f ? 1.0f : 0.0f, false, 0.0);
    repaint();
}

void BV_Button::mouseUp (const juce::MouseEvent&)
{
    // A press that opened the menu (or found the button disabled) has no gesture to end.
    if (! ownsGesture)
        return;

    auto* vo = param->getValueObject();
    // The return to 0 comes before the gesture ends, so press and release form one gesture. In the
    // other modes the value stays as the press left it.
    if (param->learnMode == MidiParam::momentaryMode && vo != nullptr && vo->getValue() != 0.0f)
        param->setValueNormalised (0.0f, true, 0.0);

    endOwnGesture();
    repaint();
}

// Each call builds a new drawable that the caller owns, which lets paint recolour it without
// touching the stored record.
std::unique_ptr<juce::DrawablePath> BV_Button::makeIcon (int record)
{
    auto* vo = param->getValueObject();
    if (vo == nullptr || ! juce::isPositiveAndBelow (record, (int) std::size (vo->icons)))
        return nullptr;

    const auto& icon = vo->icons[record];
    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (icon.shape);
    drawable->setFill (icon.fill);
    drawable->setStrokeType (juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    drawable->setStrokeFill (icon.strokeFill);
    return drawable;
}

void BV_Button::paint (juce::Graphics& g)
{
    auto* vo = param->getValueObject();
    if (vo == nullptr)
        return;

    shiftColours();

    const auto v = vo->getValue();
    // A parameter with a single icon keeps it in both states, because an empty record 1 falls back
    // to record 0.
    const auto record = (v > 0.0f && ! vo->icons[1].shape.isEmpty()) ? 1 : 0;
    const auto hasIcon = ! vo->icons[record].shape.isEmpty();
    const auto over = isMouseOver (true), down = isMouseButtonDown();

    if (auto* skin = StyleSheet::getDefault())
        skin->paintButtonBody (g, *this, over, down, v > 0.0f);
    // Takes the same over, down and on states as the body above, since the contrast is judged
    // against the body those states produce.
    const auto legible = [&] (juce::Colour c) { return StyleSheet::legibleOnButton (*this, c, over, down, v > 0.0f); };

    const auto w = getWidth(), h = getHeight();
    // The margin is a fifth of the shorter side: a 40 by 20 button gets 4, leaving 32 by 12 for
    // the icon.
    const auto m = juce::jmin (h / 5, w / 5);

    if (! hasIcon)
    {
        if (w < minimumTextSize || h < minimumTextSize)
            return;

        // The name, in the parameter's own hue where it has a colour.
        auto text = findSkinColour (*this, SkinPalette::textColourId);
        // A fully transparent colour counts as none and keeps the skin's text colour.
        if (juce::Colour (vo->getColour()).getAlpha() != 0)
            text = juce::Colour::fromHSV (juce::Colour (vo->getColour()).getHue(), 0.25f, text.getBrightness(), 1.0f);
        g.setColour (legible (text));
        g.setFont (juce::Font (10.0f));
        g.drawText (param->getName (10), m / 2, m / 2, w - m, h - m, juce::Justification::centred, true);
        return;
    }

    auto icon = makeIcon (record);
    // The icon needs no null check: the value object was tested above, and record is 0 or 1.
    StyleSheet::makeSymbolLegible (*this, *icon, over, down, v > 0.0f);
    icon->drawWithin (g, juce::Rectangle<int> (m, m, w - 2 * m, h - 2 * m).toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
