#include "editor/MessageWindow.h"

#include "editor/DisplayWindow.h"

#include <atomic>

namespace
{
    juce::CriticalSection lastTextLock;
    juce::String lastText;
    std::atomic<bool> windowsShown { true };
}

void showMessageWindow (const juce::String& text)
{
    {
        const juce::ScopedLock sl (lastTextLock);
        lastText = text;
    }

    if (! windowsShown.load())
        return;

    const juce::MessageManagerLock messageThreadHeld;
    if (! messageThreadHeld.lockWasGained())
        return;

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        new DisplayWindow (text);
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
