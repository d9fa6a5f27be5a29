#include "editor/SettingsWindow.h"

#include "core/TimedMessageLock.h"
#include "editor/ClosingWindows.h"
#include "editor/PaintHelpers.h"
#include "editor/Screen.h"
#include "editor/SkinIcons.h"
#include "editor/StyleSheet.h"
#include "editor/WindsDownOnClose.h"

#include <atomic>

namespace
{
    using P = SkinPalette;

    constexpr int buttonSize = 20, buttonInset = 5, buttonGap = 2;
    constexpr float titleCorner = 4.0f, titleFontHeight = 20.0f;
    constexpr juce::uint8 titleStripAlpha = 0x99;

    // How long a processor going on another thread waits for the message thread.
    constexpr int closeWaitMs = 3000;

    /** Every window alive, in the order they were made. Message thread only. */
    juce::Array<SettingsWindow*>& openWindows()
    {
        static juce::Array<SettingsWindow*> windows;
        return windows;
    }

    /** The number of windows alive, for threads that may not read the list. */
    std::atomic<int> windowCount { 0 };
}

SettingsWindow::SettingsWindow (const juce::String& t, juce::Component* c, const juce::AudioProcessor* o)
    : owner (o), title (t), content (c)
{
    openWindows().add (this);
    ++windowCount;

    if (content != nullptr)
    {
        addAndMakeVisible (content.get());
        content->addComponentListener (this);
    }

    closeButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    closeButton.onClick = [this] { close(); };
    addAndMakeVisible (closeButton);

    if (auto* skin = StyleSheet::getDefault())
        desktopButton.setImages (&skin->getIcon (SkinIcons::window));
    desktopButton.onClick = [this] { moveToDesktop(); };
    addAndMakeVisible (desktopButton);

    setOpaque (false);
    const auto contentSize = content != nullptr ? content->getBounds() : juce::Rectangle<int>();
    setSize (contentSize.getWidth() + 2 * border, contentSize.getHeight() + titleHeight + border);
}

SettingsWindow::~SettingsWindow()
{
    openWindows().removeFirstMatchingValue (this);
    --windowCount;

    if (content != nullptr)
        content->removeComponentListener (this);
}

SettingsWindow* SettingsWindow::open (const juce::String& title, juce::Component* content, const juce::AudioProcessor* owner)
{
    auto* window = new SettingsWindow (title, content, owner);
    new Screen (window);
    return window;
}

SettingsWindow* SettingsWindow::openInSteps (const juce::String& title, juce::Component* content, const juce::AudioProcessor* owner)
{
    auto* window = new SettingsWindow (title, content, owner);
    new Screen (window, Screen::Arrival::inSteps);
    return window;
}

const juce::AudioProcessor* SettingsWindow::findOwnerFor (const juce::Component& opener)
{
    for (auto* c = &opener; c != nullptr; c = c->getParentComponent())
    {
        if (auto* window = dynamic_cast<const SettingsWindow*> (c))
            return window->getOwner();

        if (auto* editor = dynamic_cast<const juce::AudioProcessorEditor*> (c))
            return editor->getAudioProcessor();
    }

    return nullptr;
}

juce::Array<SettingsWindow*> SettingsWindow::getOpenWindows()
{
    return openWindows();
}

//==============================================================================
void SettingsWindow::moveToDesktop()
{
    auto* parent = getParentComponent();
    if (isOnDesktop() || parent == nullptr)
        return;

    const auto onScreen = getScreenBounds();

    // The Screen deletes itself here: nothing below may touch it.
    parent->removeChildComponent (this);

    setBounds (onScreen);
    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    setVisible (true);
    toFront (true);
    resized();
}

void SettingsWindow::close()
{
    auto* screen = dynamic_cast<Screen*> (getParentComponent());
    if (screen != nullptr && screen->getHostedWindow() != this)
        screen = nullptr;

    if (auto* parts = dynamic_cast<WindsDownOnClose*> (content.get()))
    {
        closeInStages (*parts, screen != nullptr ? static_cast<juce::Component&> (*screen) : *this);
        return;
    }

    if (screen != nullptr)
        delete screen;
    else
        delete this;
}

void SettingsWindow::closeInStages (WindsDownOnClose& parts, juce::Component& topLevel)
{
    // Out of sight and out of the list at once; the parts go at later ticks.
    if (auto* screen = dynamic_cast<Screen*> (&topLevel))
        screen->leaveTheDisplay();
    else
        topLevel.setVisible (false);
    openWindows().removeFirstMatchingValue (this);

    content->removeComponentListener (this);
    removeChildComponent (content.get());
    auto* closedContent = content.release();

    parts.windowClosed();
    ClosingWindows::getInstance()->add (closedContent, &topLevel, owner);
}

void SettingsWindow::closeWindowsOf (const juce::AudioProcessor* processor)
{
    if (processor == nullptr || (windowCount.load() == 0 && ClosingWindows::getNumClosing() == 0))
        return;

    // Windows are components: they are touched with the message thread held.
    // A host destroys its processors on a thread of its own, which holds the
    // lock already or gets it here; a message thread that never answers
    // (one that waits for the host) leaves the windows as they are.
    const TimedMessageLock held (closeWaitMs);
    if (! held.isLocked())
        return;

    juce::Array<juce::Component::SafePointer<SettingsWindow>> owned;
    for (auto* window : openWindows())
        if (window->getOwner() == processor)
            owned.add (window);

    // Closing one window never closes another, but stay safe if it did.
    for (auto& window : owned)
        if (auto* w = window.getComponent())
            w->close();

    // What goes a part per tick goes now: the windows just closed, and those
    // closed a moment ago whose parts have not all gone yet.
    ClosingWindows::finishFor (processor);
}

//==============================================================================
void SettingsWindow::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != this || e.y >= titleHeight)
        return;

    moveToDesktop();
    dragger.startDraggingComponent (this, e);
}

void SettingsWindow::mouseDrag (const juce::MouseEvent& e)
{
    if (isOnDesktop())
        dragger.dragComponent (this, e, nullptr);
}

void SettingsWindow::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    drawRoundedBox (g, getLocalBounds().toFloat(), findSkinColour (*this, P::raisedColourId));

    const auto body = findSkinColour (*this, P::raisedColourId);
    const auto strip = findSkinColour (*this, P::controlColourId).withAlpha (titleStripAlpha);
    g.setColour (strip);
    g.fillRoundedRectangle (0.0f, 0.0f, w, (float) titleHeight, titleCorner);

    // The title in the accent colour, lightened or darkened where the scheme
    // puts it too close to the strip to read.
    g.setColour (legibleOn (findSkinColour (*this, P::accentColourId), body.overlaidWith (strip)));
    g.setFont (juce::Font (titleFontHeight));
    g.drawText (title, juce::Rectangle<int> (0, 0, getWidth(), titleHeight), juce::Justification::centred, true);
}

void SettingsWindow::resized()
{
    if (content != nullptr)
        content->setBounds (border, titleHeight, getWidth() - 2 * border, getHeight() - titleHeight - border);

    closeButton.setBounds (getWidth() - buttonSize - buttonInset, buttonInset, buttonSize, buttonSize);

    desktopButton.setVisible (! isOnDesktop());
    desktopButton.setBounds (closeButton.getX() - buttonSize - buttonGap, buttonInset, buttonSize, buttonSize);
}

void SettingsWindow::childBoundsChanged (juce::Component* child)
{
    if (child != content.get() || content == nullptr)
        return;

    const auto w = content->getWidth() + 2 * border, h = content->getHeight() + titleHeight + border;
    if (w == getWidth() && h == getHeight())
        return;

    // JUCE's centreWithSize reads the main display without checking that there is one.
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds().withSizeKeepingCentre (w, h));
    else if (const auto area = findMainUserArea(); ! area.isEmpty())
        setBounds (area.withSizeKeepingCentre (w, h));
    else
        setSize (w, h);
}

void SettingsWindow::componentVisibilityChanged (juce::Component& c)
{
    if (&c == content.get() && ! c.isVisible())
        close();
}
