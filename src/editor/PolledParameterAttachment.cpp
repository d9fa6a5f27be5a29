#include "editor/PolledParameterAttachment.h"

#include "core/IdlingTimer.h"

#include <cmath>

/** The one timer that carries values reported on other threads to the widgets. */
class PolledParameterAttachment::Poller : private IdlingTimer
{
public:
    Poller() : IdlingTimer (pollIntervalMs, idlePollIntervalMs, idleAfterMs) {}
    ~Poller() override { stop(); }

    void add (PolledParameterAttachment* a)
    {
        attachments.addIfNotAlreadyThere (a);
        start();
    }

    void remove (PolledParameterAttachment* a)
    {
        attachments.removeFirstMatchingValue (a);
        if (attachments.isEmpty())
            stop();
    }

    using IdlingTimer::getCurrentIntervalMs;

private:
    juce::Array<PolledParameterAttachment*> attachments;

    bool tick() override
    {
        // A callback may delete widgets, and with them other attachments.
        bool moved = false;
        for (int i = attachments.size(); --i >= 0;)
            if (i < attachments.size())
                moved = attachments.getUnchecked (i)->poll() || moved;
        return moved;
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

int PolledParameterAttachment::getPollIntervalMs() const noexcept
{
    return poller->getCurrentIntervalMs();
}

void PolledParameterAttachment::setOnEveryPoll (std::function<bool()> callback)
{
    onEveryPoll = std::move (callback);
}

bool PolledParameterAttachment::poll()
{
    const auto busy = onEveryPoll != nullptr && onEveryPoll();

    // The value's callback may delete this attachment: it comes last.
    const auto v = parameter.getValue();
    const auto same = v == lastValue || (std::isnan (v) && std::isnan (lastValue));
    const auto changed = ! delivered || ! same;
    if (changed)
        deliver (v);
    return changed || busy;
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
