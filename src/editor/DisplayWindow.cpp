#include "editor/DisplayWindow.h"

#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"

namespace
{
    using P = SkinPalette;

    constexpr int widthPerCharacter = 15, extraWidth = 80, height = 60;
    constexpr float ticksToDark = 15.0f, hueTurn = 0.2f;

    /** The colour with its hue turned and its brightness scaled, kept within 0..1. */
    juce::Colour turnedAndScaled (juce::Colour c, float turn, float brightnessScale)
    {
        const auto turned = c.withRotatedHue (turn);
        return turned.withBrightness (juce::jlimit (0.0f, 1.0f, turned.getBrightness() * brightnessScale));
    }
}

DisplayWindow::DisplayWindow (const juce::String& t)
    : text (t), animator (std::make_unique<juce::ComponentAnimator>())
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setOpaque (false);

    toFront (false);
    setAlwaysOnTop (true);

    setBounds (sizeFor (text).withCentre (findMainUserArea().getCentre()));

    setVisible (true);
    startTimer (stepMs);
}

DisplayWindow::~DisplayWindow()
{
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

juce::Rectangle<int> DisplayWindow::sizeFor (const juce::String& t)
{
    return { widthPerCharacter * t.length() + extraWidth, height };
}

void DisplayWindow::timerCallback()
{
    switch (step)
    {
        case Step::prepare:
            prepareGlyphs();
            step = Step::makeWindow;
            startTimer (tickMs - stepMs);
            return;

        case Step::makeWindow:
            makeHiddenWindow();
            step = Step::show;
            startTimer (stepMs);
            return;

        case Step::show:
            showAndFade();
            step = Step::fading;
            startTimer (tickMs);
            return;

        case Step::fading:
            break;
    }

    ticks += 1.0f;
    if (! animator->isAnimating (this))
        delete this;
}

void DisplayWindow::prepareGlyphs()
{
    // The first use of the typeface and of its glyphs at this size is the
    // dearest part of the first paint; an off-screen paint takes it here.
    juce::Image scratch (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
    juce::Graphics g (scratch);
    paint (g);
}

void DisplayWindow::makeHiddenWindow()
{
    // A toast shown over a component leaves it for the desktop where it stands.
    if (auto* parent = getParentComponent())
    {
        const auto onScreen = parent->localAreaToGlobal (getBounds());
        parent->removeChildComponent (this);
        setBounds (onScreen);
    }

    // Made unmapped, so that neither the first paint nor the mapping falls in this message.
    setVisible (false);
    addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
}

void DisplayWindow::showAndFade()
{
    setVisible (true);

    const auto b = getBounds();
    const juce::Rectangle<int> centreHalf (b.getX() + b.getWidth() / 2 / 2, b.getY() + b.getHeight() / 2 / 2,
                                           b.getWidth() / 2, b.getHeight() / 2);
    animator->animateComponent (this, centreHalf, 0.0f, fadeMs, false, 0.1, 1.0);
}

void DisplayWindow::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto f = 1.0f - ticks / ticksToDark;
    const auto turn = hueTurn * f;

    const auto control = findSkinColour (*this, P::controlColourId);
    g.setGradientFill (juce::ColourGradient (turnedAndScaled (control, turn, 0.8f * f), w / 3.0f, h / 3.0f,
                                             turnedAndScaled (control, turn, 0.5f * f), w, h, true));
    g.fillAll();

    const auto outline = findSkinColour (*this, P::contrastColourId).withRotatedHue (turn);
    g.setGradientFill (juce::ColourGradient (outline, w / 3.0f, h / 3.0f, turnedAndScaled (outline, 0.0f, 1.6f), w, h, true));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);

    g.setColour (findSkinColour (*this, P::textColourId).withRotatedHue (turn));
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), juce::jlimit (0.1f, 10000.0f, 0.5f * h), juce::Font::bold));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1, 0.1f);
}
