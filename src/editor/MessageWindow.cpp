#include "editor/MessageWindow.h"

#include "editor/DisplayWindow.h"

namespace
{
    juce::CriticalSection lastTextLock;
    juce::String lastText;
}

void showMessageWindow (const juce::String& text)
{
    {
        const juce::ScopedLock sl (lastTextLock);
        lastText = text;
    }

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
