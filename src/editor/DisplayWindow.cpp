#include "editor/DisplayWindow.h"

#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"
#include "platform/NativeWindows.h"

#include <atomic>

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

    juce::Font textFontFor (float boxHeight)
    {
        return { juce::Font::getDefaultSansSerifFontName(), juce::jlimit (0.1f, 10000.0f, 0.5f * boxHeight), juce::Font::bold };
    }

    // Touched on the message thread (or with it locked) only.
    DisplayWindow* spare = nullptr;
    std::atomic<int> keepers { 0 };
}

DisplayWindow::DisplayWindow (const juce::String& t)
    : text (t), animator (std::make_unique<juce::ComponentAnimator>())
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setOpaque (false);

    box.onChange = [this] { followBox(); };

    toFront (false);
    setAlwaysOnTop (true);

    start (t);
    setVisible (true);
}

DisplayWindow::~DisplayWindow()
{
    if (spare == this)
        spare = nullptr;

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

DisplayWindow* DisplayWindow::show (const juce::String& t)
{
    // The spare's window stays hidden until the step that shows a new toast's.
    if (auto* reused = std::exchange (spare, nullptr))
    {
        reused->setAlpha (1.0f);
        reused->start (t);
        return reused;
    }

    return new DisplayWindow (t);
}

DisplayWindow* DisplayWindow::getSpare() noexcept
{
    return spare;
}

DisplayWindow::WindowKeeper::WindowKeeper()
{
    ++keepers;
}

DisplayWindow::WindowKeeper::~WindowKeeper()
{
    if (--keepers > 0)
        return;

    // The last editor has gone, and the spare window with it; a host that
    // deletes its editor on a thread of its own without the message thread
    // locked leaves that to the message thread.
    const auto deleteSpare = [] { if (keepers.load() == 0) delete std::exchange (spare, nullptr); };
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
        deleteSpare();
    else
        juce::MessageManager::callAsync (deleteSpare);
}

void DisplayWindow::start (const juce::String& t)
{
    text = t;
    ticks = 0.0f;
    step = Step::prepare;
    charactersPrepared = 0;
    setBounds (sizeFor (text).withCentre (findMainUserArea().getCentre()));
    box.setBounds (getLocalBounds());
    box.setAlpha (1.0f);
    repaint();
    startTimer (stepMs);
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
            if (charactersPrepared < text.length())
            {
                startTimer (glyphStepMs);
                return;
            }

            // The spare's window is there already: it is shown at the next step.
            step = isOnDesktop() ? Step::show : Step::askDisplay;
            startTimer (stepMs);
            return;

        case Step::askDisplay:
            NativeWindows::canClip();
            step = Step::loadTextTables;
            startTimer (stepMs);
            return;

        case Step::loadTextTables:
            NativeWindows::loadTextTables();
            step = Step::makeWindow;
            startTimer (tickMs - 3 * stepMs);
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
    if (! animator->isAnimating (&box))
        finish();
}

void DisplayWindow::finish()
{
    // Hidden, the window waits for the next toast while an editor is open.
    if (keepers.load() > 0 && spare == nullptr && isOnDesktop())
    {
        stopTimer();
        setVisible (false);
        spare = this;
        return;
    }

    delete this;
}

void DisplayWindow::prepareGlyphs()
{
    // The first use of the typeface and of its glyphs at this size is the
    // dearest part of the first paint; off-screen paints of the text's
    // characters take it here, for about a millisecond per tick. Glyphs in
    // use already cost next to nothing: then all of them fit in one tick.
    juce::Image scratch (juce::Image::ARGB, juce::jmax (1, getHeight()), juce::jmax (1, getHeight()), true);
    juce::Graphics g (scratch);
    g.setFont (textFontFor ((float) getHeight()));

    const auto until = juce::Time::getMillisecondCounterHiRes() + glyphBudgetMs;
    while (charactersPrepared < text.length() && juce::Time::getMillisecondCounterHiRes() < until)
        g.drawSingleLineText (juce::String::charToString (text[charactersPrepared++]), 0, getHeight() / 2);
}

void DisplayWindow::makeHiddenWindow()
{
    // The spare's window is there already, hidden.
    if (isOnDesktop())
        return;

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
    // Clipped to the whole box before it is seen (a spare's window may still
    // hold its last toast's clip).
    followBox();
    setVisible (true);

    const auto b = getLocalBounds();
    const juce::Rectangle<int> centreHalf (b.getWidth() / 2 / 2, b.getHeight() / 2 / 2, b.getWidth() / 2, b.getHeight() / 2);
    animator->animateComponent (&box, centreHalf, 0.0f, fadeMs, false, 0.1, 1.0);
}

void DisplayWindow::followBox()
{
    setAlpha (box.getAlpha());
    if (isOnDesktop())
        NativeWindows::clipTo (*this, box.getBounds());
    repaint();
}

void DisplayWindow::paint (juce::Graphics& g)
{
    g.reduceClipRegion (box.getBounds());
    g.setOrigin (box.getPosition());

    const auto area = box.getLocalBounds();
    const auto w = (float) area.getWidth(), h = (float) area.getHeight();
    const auto f = 1.0f - ticks / ticksToDark;
    const auto turn = hueTurn * f;

    const auto control = findSkinColour (*this, P::controlColourId);
    g.setGradientFill (juce::ColourGradient (turnedAndScaled (control, turn, 0.8f * f), w / 3.0f, h / 3.0f,
                                             turnedAndScaled (control, turn, 0.5f * f), w, h, true));
    g.fillAll();

    const auto outline = findSkinColour (*this, P::contrastColourId).withRotatedHue (turn);
    g.setGradientFill (juce::ColourGradient (outline, w / 3.0f, h / 3.0f, turnedAndScaled (outline, 0.0f, 1.6f), w, h, true));
    g.drawRect (area.toFloat(), 1.0f);

    g.setColour (findSkinColour (*this, P::textColourId).withRotatedHue (turn));
    g.setFont (textFontFor (h));
    g.drawFittedText (text, area, juce::Justification::centred, 1, 0.1f);
}
