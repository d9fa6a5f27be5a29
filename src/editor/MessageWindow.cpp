#include "editor/MessageWindow.h"

#include "editor/DisplayWindow.h"
#include "editor/PaintHelpers.h"
#include "platform/RealtimeThread.h"

#include <atomic>

namespace
{
    juce::CriticalSection lastTextLock;
    juce::String lastText;
    std::atomic<bool> windowsShown { true };
}

void showMessageWindow (const juce::String& text)
{
    // The audio thread must not wait for the message thread: it shows nothing
    // and touches nothing here, so it neither locks nor allocates.
    if (isRealtimeThread())
        return;

    {
        const juce::ScopedLock sl (lastTextLock);
        lastText = text;
    }

    if (! windowsShown.load())
        return;

    // A worker waits for the message thread, and gives up when asked to stop.
    const juce::MessageManagerLock messageThreadHeld (juce::Thread::getCurrentThread());
    if (! messageThreadHeld.lockWasGained())
        return;

    if (! findMainUserArea().isEmpty())
        DisplayWindow::show (text);
}

void showMessageWindowAt (juce::Component& over, const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD

    {
        const juce::ScopedLock sl (lastTextLock);
        lastText = text;
    }

    if (! windowsShown.load() || findMainUserArea().isEmpty())
        return;

    // The spare's window goes straight to the same place on the screen.
    if (DisplayWindow::getSpare() != nullptr)
    {
        DisplayWindow::show (text)->setCentrePosition (over.localPointToGlobal (over.getLocalBounds().getCentre()));
        return;
    }

    // It starts as a child centred over the component and goes onto the
    // desktop, at the same place on the screen, on its first tick.
    auto* window = new DisplayWindow (text);
    over.addAndMakeVisible (window);
    window->setCentrePosition (over.getLocalBounds().getCentre());
}

juce::String getLastMessageWindowText()
{
    const juce::ScopedLock sl (lastTextLock);
    return lastText;
}

void setMessageWindowsShown (bool shouldBeShown)
{
    windowsShown = shouldBeShown;
}
