#include "editor/PolledParameterAttachment.h"

#include <cmath>

/** The one timer that carries values reported on other threads to the widgets. */
class PolledParameterAttachment::Poller : private juce::Timer
{
public:
    ~Poller() override { stopTimer(); }

    void add (PolledParameterAttachment* a)
    {
        attachments.addIfNotAlreadyThere (a);
        startTimer (pollIntervalMs);
    }

    void remove (PolledParameterAttachment* a)
    {
        attachments.removeFirstMatchingValue (a);
        if (attachments.isEmpty())
            stopTimer();
    }

private:
    juce::Array<PolledParameterAttachment*> attachments;

    void timerCallback() override
    {
        // A callback may delete widgets, and with them other attachments.
        for (int i = attachments.size(); --i >= 0;)
            if (i < attachments.size())
                attachments.getUnchecked (i)->poll();
    }
};

PolledParameterAttachment::PolledParameterAttachment (juce::AudioProcessorParameter& p, std::function<void (float)> callback)
    : parameter (p), onChange (std::move (callback))
{
    // No message-thread assertion here: a Linux VST3 host builds the editor
    // on its own thread before it hands JUCE its run loop, and until then
    // JUCE regards a thread of the plug-in's own as the message thread.
    poller->add (this);
    parameter.addListener (this);
}

PolledParameterAttachment::~PolledParameterAttachment()
{
    parameter.removeListener (this);
    poller->remove (this);
}

void PolledParameterAttachment::sendInitialUpdate()
{
    deliver (parameter.getValue());
}

void PolledParameterAttachment::poll()
{
    const auto v = parameter.getValue();
    const auto same = v == lastValue || (std::isnan (v) && std::isnan (lastValue));
    if (! delivered || ! same)
        deliver (v);
}

void PolledParameterAttachment::deliver (float value)
{
    lastValue = value;
    delivered = true;
    if (onChange)
        onChange (value);
}

void PolledParameterAttachment::parameterValueChanged (int, float newValue)
{
    // Other threads are left to the timer.
    if (juce::MessageManager::existsAndIsCurrentThread())
        deliver (newValue);
}
