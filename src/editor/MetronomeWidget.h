#pragma once

#include "core/IdlingTimer.h"
#include "core/MySharedData.h"
#include "editor/MetronomeDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The top bar's tempo box: "BPM", a tap-tempo button, the tempo as an
    editable number and the beat display. Two taps set the tempo from their
    distance; a typed number sets it directly; both go to the process-wide
    transport. Every 50 ms the box shows the transport's tempo and cancels a
    first tap that waited more than two seconds for its second. */
class MetronomeWidget : public juce::Component,
                        public juce::Button::Listener,
                        public juce::Label::Listener,
                        private IdlingTimer
{
public:
    MetronomeWidget();
    ~MetronomeWidget() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;

    /** A tap at a time (high-resolution milliseconds); what a click does at now. */
    void tap (double nowMs);

    /** The timer's work at a time (high-resolution milliseconds). */
    void refresh (double nowMs);

    bool isTapPending() const noexcept { return pendingTapTime != 0.0; }

    /** A label that reports every entry the user confirms, also one that
        reads as the text already shown: a tempo of 97.6 shows as "97", and
        typing "97" there must set 97. */
    class EntryLabel : public juce::Label
    {
    protected:
        void editorShown (juce::TextEditor*) override;
        void textEditorReturnKeyPressed (juce::TextEditor&) override;

    private:
        bool typed = false;
    };

    EntryLabel bpmLabel;
    juce::TextButton tapButton;
    MetronomeDisplay display;

    static constexpr float minimumBpm = 20.0f, maximumBpm = 300.0f;
    static constexpr double tapTimeoutMs = 2000.0;
    static constexpr int refreshMs = 50;

private:
    juce::SharedResourcePointer<MySharedData> sharedData;
    double shownTempo = 120.0;
    double pendingTapTime = 0.0;

    void showIdleTapButton();
    bool tick() override
    {
        refresh (juce::Time::getMillisecondCounterHiRes());
        return false;
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeWidget)
};
