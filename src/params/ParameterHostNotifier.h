#pragma once

#include <juce_events/juce_events.h>

class MidiParam;

/** The message-thread timer that tells hosts about parameter changes made on
    any thread. Parameters register while they live; the audio thread only
    sets flags on them, and this timer delivers them every 10 ms. */
class ParameterHostNotifier : private juce::Timer
{
public:
    ParameterHostNotifier();
    ~ParameterHostNotifier() override;

    void add (MidiParam* p);
    void remove (MidiParam* p);

    /** Delivers everything pending now (message thread); also run by the timer. */
    void deliver();

    static constexpr int intervalMs = 10;

private:
    juce::CriticalSection lock;
    juce::Array<MidiParam*> params;

    void timerCallback() override { deliver(); }
};
