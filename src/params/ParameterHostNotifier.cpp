#include "params/ParameterHostNotifier.h"

#include "params/MidiParam.h"

namespace
{
    // The last parameter may go on a host's thread while a delivery runs on
    // the message thread; with no parameter left, none waits on the host.
    constexpr int stopLockWaitMs = 1000, stopTickWaitMs = 1000;
}

ParameterHostNotifier::ParameterHostNotifier()
    : IdlingTimer (intervalMs, idleIntervalMs, idleAfterMs)
{
    start();
}

ParameterHostNotifier::~ParameterHostNotifier()
{
    stopWhileGoing (stopLockWaitMs, stopTickWaitMs);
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
