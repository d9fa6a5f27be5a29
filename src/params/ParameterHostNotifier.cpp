#include "params/ParameterHostNotifier.h"

#include "params/MidiParam.h"

ParameterHostNotifier::ParameterHostNotifier()
    : IdlingTimer (intervalMs, idleIntervalMs, idleAfterMs)
{
    start();
}

ParameterHostNotifier::~ParameterHostNotifier()
{
    stop();
}

void ParameterHostNotifier::add (MidiParam* p)
{
    const juce::ScopedLock sl (lock);
    params.addIfNotAlreadyThere (p);
}

void ParameterHostNotifier::remove (MidiParam* p)
{
    const juce::ScopedLock sl (lock);
    params.removeFirstMatchingValue (p);
}

void ParameterHostNotifier::deliver()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const juce::ScopedLock sl (lock);
    for (int i = 0; i < params.size(); ++i)
        params.getUnchecked (i)->serviceHost();
}
