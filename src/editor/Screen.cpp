#include "editor/Screen.h"

#include "editor/KeptDrawing.h"
#include "editor/PaintHelpers.h"
#include "platform/Compositor.h"

namespace
{
    constexpr int defaultWidth = 300, defaultHeight = 450;
    constexpr juce::uint8 dimmingAlpha = 0xb2;

    // The longest an arriving screen waits for a paint it asked for.
    constexpr int mostTicksToWait = 8;

    // The most bands a first drawing is made in.
    constexpr int mostBands = 12;

    juce::Array<Screen*>& openScreens()
    {
        static juce::Array<Screen*> screens;
        return screens;
    }
}

Screen::Screen (juce::Component* window, Arrival arrival)
    : hostedWindow (window)
{
    openScreens().add (this);

    if (hostedWindow == nullptr)
        return;

    addAndMakeVisible (window);
    window->addComponentListener (this);
    window->toFront (true);
    window->setAlwaysOnTop (true);
    window->setRepaintsOnMouseActivity (true);

    if (window->getWidth() == 0)
        window->setSize (defaultWidth, defaultHeight);

    setOpaque (false);
    setAlwaysOnTop (true);
    setInterceptsMouseClicks (true, true);

    if (arrival == Arrival::inSteps)
    {
        // Even the question whether the display composites (a round trip
        // to the display) waits for a tick.
        step = Step::place;
        startTimer (stepMs);
        return;
    }

    // Without a main display there is nowhere to show it.
    if (! place())
        return;

    setVisible (true);
    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    toFront (false);
    window->toFront (true);
    step = Step::arrived;
}

bool Screen::place()
{
    // Without a compositor the dimming would paint the display black: the
    // screen is then only as large as its window.
    dims = Compositor::isRunning();
    const auto area = findMainUserArea();
    setBounds (dims || area.isEmpty() ? area : area.withSizeKeepingCentre (hostedWindow->getWidth(), hostedWindow->getHeight()));
    resized();
    return ! area.isEmpty();
}

Screen::~Screen()
{
    openScreens().removeFirstMatchingValue (this);

    if (hostedWindow != nullptr)
    {
        hostedWindow->removeComponentListener (this);
        const auto window = std::move (hostedWindow);
        // `window` goes here, while this screen is still whole.
    }
}

juce::Array<Screen*> Screen::getOpenScreens()
{
    return openScreens();
}

void Screen::leaveTheDisplay()
{
    stopTimer();
    releaseKeptDrawing();
    if (step != Step::arrived)
        step = Step::nowhere;
    setVisible (false);
}

void Screen::timerCallback()
{
    switch (step)
    {
        case Step::place:
            // Without a main display there is nowhere to show it.
            if (hostedWindow != nullptr && place())
            {
                step = Step::makeWindow;
                return;
            }
            step = Step::nowhere;
            break;

        case Step::makeWindow:
            // Unmapped: neither the mapping nor the first paint falls in this message.
            setVisible (false);
            if (hostedWindow != nullptr && hostedWindow->getCachedComponentImage() == nullptr)
            {
                keptDrawing = new KeptDrawing (*hostedWindow);
                hostedWindow->setCachedComponentImage (keptDrawing);
            }
            addToDesktop (juce::ComponentPeer::windowIsTemporary);
            step = Step::drawBands;
            return;

        case Step::drawBands:
            // The first paint writes every page of two fresh images (the
            // window's shared-memory image and the kept drawing) and draws the
            // whole content: spread over bands while the window is unmapped,
            // so that the paint after the mapping only copies.
            if (drawNextBand())
                step = Step::show;
            return;

        case Step::show:
            painted = false;
            ticksWaited = 0;
            setVisible (true);
            step = Step::bringToFront;
            return;

        case Step::bringToFront:
            // A window mapped for the first time is stacked above every other
            // already, and is last in the desktop's list: the screen's own
            // toFront would only add its round trip to the window system.
            if (hostedWindow != nullptr)
                hostedWindow->toFront (true);
            step = Step::letGoOfDrawing;
            return;

        case Step::letGoOfDrawing:
            if (! letGoOfDrawing())
                return;
            step = Step::arrived;
            break;

        case Step::arrived:
        case Step::nowhere:
            break;
    }

    stopTimer();
}

bool Screen::drawNextBand()
{
    auto* peer = getPeer();
    if (peer == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return true;

    // A band whose paint the window system held back (the last image not yet
    // taken) is painted first, alone; a window system that never takes it
    // holds the arrival back for a few ticks only.
    if (! painted && ++ticksWaited < mostTicksToWait)
    {
        peer->performAnyPendingRepaintsNow();
        return false;
    }

    ticksWaited = 0;

    // A screen that dims the whole display comes in larger bands, so that
    // it still arrives within a few frames.
    const auto rows = juce::jmax (1, pixelsPerBand / getWidth(), (getHeight() + mostBands - 1) / mostBands);
    const auto band = juce::Rectangle<int> (0, bandsDrawn * rows, getWidth(), rows).getIntersection (getLocalBounds());
    if (band.isEmpty())
        return true;

    // The corner pixels make the window's image as large as the window from
    // the first band on: that image is sized to the area each paint covers.
    painted = false;
    ++bandsDrawn;
    peer->repaint ({ 0, 0, 1, 1 });
    peer->repaint ({ getWidth() - 1, getHeight() - 1, 1, 1 });
    peer->repaint (band);
    peer->performAnyPendingRepaintsNow();
    return false;
}

bool Screen::letGoOfDrawing()
{
    // Later paints draw only what changed: keeping the drawing would add a
    // copy to each. It is kept until the mapped window has been painted from
    // it (a few ticks at most; a window system that never paints it gets the
    // window drawn straight through once more).
    if (! painted && ++ticksWaited < mostTicksToWait)
        return false;

    releaseKeptDrawing();
    return true;
}

void Screen::releaseKeptDrawing()
{
    if (keptDrawing != nullptr && hostedWindow != nullptr && hostedWindow->getCachedComponentImage() == keptDrawing)
        keptDrawing->letGo();
    keptDrawing = nullptr;
}

void Screen::paint (juce::Graphics& g)
{
    if (dims)
        g.fillAll (juce::Colours::black.withAlpha (dimmingAlpha));
}

void Screen::paintOverChildren (juce::Graphics&)
{
    // Reached by every paint of the window, also where an opaque window hides the screen.
    painted = true;
}

void Screen::childBoundsChanged (juce::Component* child)
{
    // A screen without dimming keeps the size of its window, centred where it was.
    if (dims || child == nullptr || child != hostedWindow.get())
        return;

    if (const auto wanted = getBounds().withSizeKeepingCentre (child->getWidth(), child->getHeight()); wanted != getBounds())
        setBounds (wanted);
    else if (child->getPosition() != juce::Point<int>())
        resized();
}

void Screen::resized()
{
    if (hostedWindow != nullptr)
        hostedWindow->setCentrePosition (getLocalBounds().getCentre());

    repaint();
}

void Screen::childrenChanged()
{
    // Another parent took the window (it was moved onto the desktop).
    if (hostedWindow != nullptr && getIndexOfChildComponent (hostedWindow.get()) < 0)
    {
        forgetWindow();
        delete this;
    }
}

void Screen::componentVisibilityChanged (juce::Component& c)
{
    if (&c == hostedWindow.get() && ! c.isVisible())
        delete this;
}

void Screen::componentBeingDeleted (juce::Component& c)
{
    if (&c != hostedWindow.get())
        return;

    forgetWindow();
    delete this;
}

void Screen::forgetWindow()
{
    releaseKeptDrawing();
    hostedWindow->removeComponentListener (this);
    [[maybe_unused]] auto* released = hostedWindow.release();
}
