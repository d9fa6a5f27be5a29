#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** Tells a widget of its parameter's new values on the message thread.

    A change that the parameter reports on the message thread reaches the
    callback at once. Every other change (a host automating the parameter
    inside its audio callback, MIDI, a parameter that no processor reports)
    is found by one shared timer that compares each attachment's parameter
    value with the last one delivered: the audio thread never posts a message,
    locks a queue or allocates on a widget's behalf. The timer looks every
    30 ms while values move and every 50 ms once none has moved for half a
    second, so that an idle editor wakes its thread seldom.

    Created, used and destroyed on the message thread. */
class PolledParameterAttachment : private juce::AudioProcessorParameter::Listener
{
public:
    /** The callback gets the parameter's normalised value. */
    PolledParameterAttachment (juce::AudioProcessorParameter& parameter, std::function<void (float)> onChange);
    ~PolledParameterAttachment() override;

    /** Calls the callback with the parameter's current value. */
    void sendInitialUpdate();

    /** Called at every look of the shared timer, after any delivery, for a
        widget that shows more than the value (automation, say): returns true
        while it has something to show, which keeps the looks quick. */
    void setOnEveryPoll (std::function<bool()> callback);

    /** Message thread: delivers the parameter's value if it changed. True
        when it did, or when the every-poll callback has work. */
    bool poll();

    /** The shared timer's current interval: pollIntervalMs or idlePollIntervalMs. */
    int getPollIntervalMs() const noexcept;

    /** How often the shared timer looks for changed values while they move,
        and once none has moved for idleAfterMs. */
    static constexpr int pollIntervalMs = 30, idlePollIntervalMs = 50, idleAfterMs = 500;

private:
    juce::AudioProcessorParameter& parameter;
    std::function<void (float)> onChange;
    std::function<bool()> onEveryPoll;
    float lastValue = 0.0f;
    bool delivered = false;

    class Poller;
    juce::SharedResourcePointer<Poller> poller;

    void deliver (float value);
    void parameterValueChanged (int, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PolledParameterAttachment)
};
