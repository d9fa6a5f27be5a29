#include "editor/Screen.h"

#include "editor/PaintHelpers.h"
#include "platform/Compositor.h"

namespace
{
    constexpr int defaultWidth = 300, defaultHeight = 450;
    constexpr juce::uint8 dimmingAlpha = 0xb2;

    juce::Array<Screen*>& openScreens()
    {
        static juce::Array<Screen*> screens;
        return screens;
    }
}

Screen::Screen (juce::Component* window, Arrival arrival)
    : hostedWindow (window),
      dims (window != nullptr && Compositor::isRunning())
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

    // Without a compositor the dimming would paint the display black: the
    // screen is then only as large as its window.
    const auto area = findMainUserArea();
    setBounds (dims || area.isEmpty() ? area : area.withSizeKeepingCentre (window->getWidth(), window->getHeight()));
    resized();

    // Without a main display there is nowhere to show it.
    if (area.isEmpty())
        return;

    if (arrival == Arrival::inSteps)
    {
        step = Step::makeWindow;
        startTimer (stepMs);
        return;
    }

    setVisible (true);
    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    toFront (false);
    window->toFront (true);
    step = Step::arrived;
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
    if (step != Step::arrived)
        step = Step::nowhere;
    setVisible (false);
}

void Screen::timerCallback()
{
    switch (step)
    {
        case Step::makeWindow:
            // Unmapped: neither the mapping nor the first paint falls in this message.
            setVisible (false);
            addToDesktop (juce::ComponentPeer::windowIsTemporary);
            step = Step::prepareImage;
            return;

        case Step::prepareImage:
            // The window's first paint makes the image it is drawn into (shared
            // memory, and a round trip to the window system): it is made here,
            // drawn while unmapped, so that the paint after the mapping only draws.
            if (auto* peer = getPeer())
            {
                peer->repaint (getLocalBounds());
                peer->performAnyPendingRepaintsNow();
            }
            step = Step::show;
            return;

        case Step::show:
            setVisible (true);
            step = Step::bringToFront;
            return;

        case Step::bringToFront:
            // A window mapped for the first time is stacked above every other
            // already, and is last in the desktop's list: the screen's own
            // toFront would only add its round trip to the window system.
            if (hostedWindow != nullptr)
                hostedWindow->toFront (true);
            step = Step::arrived;
            break;

        case Step::arrived:
        case Step::nowhere:
            break;
    }

    stopTimer();
}

void Screen::paint (juce::Graphics& g)
{
    if (dims)
        g.fillAll (juce::Colours::black.withAlpha (dimmingAlpha));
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
    hostedWindow->removeComponentListener (this);
    [[maybe_unused]] auto* released = hostedWindow.release();
}
