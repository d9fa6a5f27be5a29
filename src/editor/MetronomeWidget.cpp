/*
 * Takes a tempo from taps or typing and follows the tempo of the shared transport. A first tap
 * stores its time and lights the button; a second turns the distance between them into a tempo.
 * Both ways of entry write to the transport, and refresh, run on each tick, brings the label up to
 * date from there and drops a first tap that waited too long.
 */
#include "editor/MetronomeWidget.h"

#include "editor/BV_TextEditor.h"
#include "editor/SkinPalette.h"

namespace
{
    using P = SkinPalette;

    constexpr juce::uint32 waitingButtonColour = 0xffffd700, waitingTextColour = 0xff000000;
    constexpr int labelWidth = 40, buttonX = 25, buttonWidth = 30, captionWidth = 25;
    constexpr float captionHeight = 11.0f;
}

MetronomeWidget::MetronomeWidget() : IdlingTimer (refreshMs, refreshMs, 0)
{
    addAndMakeVisible (tapButton);
    addAndMakeVisible (display);
    tapButton.setButtonText ("Tap");
    tapButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    tapButton.setColour (juce::TextButton::buttonColourId, getLookAndFeel().findColour (P::backgroundColourId));
    tapButton.setColour (juce::TextButton::textColourOffId, getLookAndFeel().findColour (P::textColourId));
    tapButton.setColour (juce::TextButton::textColourOnId, getLookAndFeel().findColour (P::textColourId));
    tapButton.addListener (this);

    addAndMakeVisible (bpmLabel);
    bpmLabel.setText ("120", juce::dontSendNotification);
    // One click opens the editor, and losing the focus keeps what was typed.
    bpmLabel.setEditable (true, false, false);
    bpmLabel.addListener (this);

    // An even tick, in step with the plug-in's other idle timers.
    start();
}

MetronomeWidget::~MetronomeWidget()
{
    stop();
    tapButton.removeListener (this);
    bpmLabel.removeListener (this);
}

void MetronomeWidget::paint (juce::Graphics& g)
{
    const auto& lf = getLookAndFeel();
    g.fillAll (lf.findColour (P::backgroundColourId));
    g.setColour (lf.findColour (P::raisedColourId));
    g.drawRect (getLocalBounds(), 1);

    g.setColour (lf.findColour (P::textColourId));
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), captionHeight, juce::Font::italic));
    g.drawText ("BPM", 3, 0, captionWidth, getHeight(), juce::Justification::centredLeft, true);
}

void MetronomeWidget::resized()
{
    const auto h = getHeight();
    // The button covers x 25 to 55 and the label 55 to 95; the display gets the rest, less 3
    // pixels at the right.
    tapButton.setBounds (buttonX, 2, buttonWidth, h - 4);
    bpmLabel.setBounds (tapButton.getRight(), 3, labelWidth, h - 6);
    display.setBounds (bpmLabel.getRight(), 4, getWidth() - bpmLabel.getRight() - 3, h - 8);
}

void MetronomeWidget::buttonClicked (juce::Button* b)
{
    if (b == &tapButton)
        tap (juce::Time::getMillisecondCounterHiRes());
}

void MetronomeWidget::tap (double nowMs)
{
    // Zero means that no first tap is waiting; isTapPending and refresh rely on the same rule.
    if (pendingTapTime == 0.0)
    {
        pendingTapTime = nowMs;
        tapButton.setColour (juce::TextButton::buttonColourId, juce::Colour (waitingButtonColour));
        tapButton.setColour (juce::TextButton::textColourOffId, juce::Colour (waitingTextColour));
        tapButton.setColour (juce::TextButton::textColourOnId, juce::Colour (waitingTextColour));
        tapButton.setToggleState (true, juce::dontSendNotification); // lit while it waits
        return;
    }

    const auto interval = nowMs - pendingTapTime;
    // Taps 500 ms apart give 60000 / 500 = 120 bpm, and 100 ms would give 600, which is held at
    // 300. A distance of zero or less cannot be divided into a tempo and counts as the fastest
    // one.
    const auto bpm = interval > 0.0 ? 60000.0 / interval : (double) maximumBpm;
    sharedData->playHead.setBpm ((float) juce::jlimit ((double) minimumBpm, (double) maximumBpm, bpm));
    // Both taps are used up here, so a third one starts a new measurement.
    showIdleTapButton();
}

void MetronomeWidget::showIdleTapButton()
{
    pendingTapTime = 0.0;
    tapButton.setToggleState (false, juce::dontSendNotification);
    const auto& lf = getLookAndFeel();
    tapButton.setColour (juce::TextButton::buttonColourId, lf.findColour (P::raisedColourId));
    tapButton.setColour (juce::TextButton::textColourOffId, lf.findColour (P::textColourId));
    tapButton.setColour (juce::TextButton::textColourOnId, lf.findColour (P::textColourId));
}

void MetronomeWidget::labelTextChanged (juce::Label* label)
{
    if (label != &bpmLabel)
        return;

    // getFloatValue reads "abc" as 0, which the clamp turns into the slowest tempo.
    const auto typed = bpmLabel.getText().getFloatValue();
    // NaN would pass through jlimit unchanged, as its comparisons with the limits are false, so it
    // is caught before the clamp.
    const auto bpm = std::isfinite (typed) ? juce::jlimit (minimumBpm, maximumBpm, typed) : minimumBpm;
    sharedData->playHead.setBpm (bpm);

    // The next tick writes the tempo back as a whole number, also when it
    // did not change ("abc" at 20 bpm shows "20" again).
    shownTempo = -1.0;
}

void MetronomeWidget::EntryLabel::editorShown (juce::TextEditor* entry)
{
    BV_TextEditor::stopPointerPoll (*entry);
    juce::Label::editorShown (entry);
    typed = false;
    // Tells a text typed anew from an editor that was merely opened: Return on an untouched "97"
    // must not turn 97.6 into 97.
    entry->onTextChange = [this] { typed = true; };
}

void MetronomeWidget::EntryLabel::textEditorReturnKeyPressed (juce::TextEditor& entry)
{
    // The label itself reports only a text that differs from the one shown.
    const auto sameTextEntered = typed && entry.getText() == getText();
    // This call takes over the text and closes the editor, so the comparison has to come before
    // it; afterwards the texts would match and the entry might be gone.
    juce::Label::textEditorReturnKeyPressed (entry);

    if (sameTextEntered)
        callChangeListeners();
}

void MetronomeWidget::refresh (double nowMs)
{
    const auto position = sharedData->playHead.getPosition();
    const auto tempo = position.hasValue() ? position->getBpm() : juce::Optional<double>();

    // While the transport reports the same tempo the label is left alone, because setText would
    // close an editor open on it.
    if (! tempo.hasValue() || *tempo != shownTempo)
    {
        shownTempo = tempo.hasValue() && std::isfinite (*tempo) ? *tempo : 120.0;
        // Keeps the conversion to an integer in range for huge tempos; the conversion then cuts
        // off the fraction.
        const auto whole = juce::jlimit (-1.0e9, 1.0e9, shownTempo);
        bpmLabel.setText (juce::String ((juce::int64) whole), juce::dontSendNotification);
    }

    // As a first tap waits about 2000 ms, tapping reaches down to about 30 bpm; slower tempos have
    // to be typed.
    if (pendingTapTime != 0.0 && nowMs - pendingTapTime > tapTimeoutMs)
        showIdleTapButton();
}
