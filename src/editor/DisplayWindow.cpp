#include "editor/DisplayWindow.h"

DisplayWindow::DisplayWindow (const juce::String& t)
    : text (t), startMs (juce::Time::getMillisecondCounter())
{
    setOpaque (false);
    setAlwaysOnTop (true);
    setInterceptsMouseClicks (false, false);

    const auto width = juce::jlimit (120, 600, juce::Font (18.0f).getStringWidth (text) + 40);
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto area = display != nullptr ? display->userArea : juce::Rectangle<int> (0, 0, 800, 600);
    startBounds = juce::Rectangle<int> (width, 44).withCentre (area.getCentre());
    setBounds (startBounds);

    addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    setVisible (true);
    startTimer (50);
}

DisplayWindow::~DisplayWindow() = default;

void DisplayWindow::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::ResizableWindow::backgroundColourId).withAlpha (0.9f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (18.0f);
    g.drawText (text, getLocalBounds(), juce::Justification::centred);
}

void DisplayWindow::timerCallback()
{
    const auto elapsed = (int) (juce::Time::getMillisecondCounter() - startMs);
    if (elapsed >= fadeMs)
    {
        delete this;
        return;
    }

    const auto remaining = 1.0f - (float) elapsed / (float) fadeMs;
    setAlpha (remaining);
    setBounds (startBounds.withSizeKeepingCentre ((int) (startBounds.getWidth() * (0.5f + 0.5f * remaining)), startBounds.getHeight()));
}
