#pragma once

#include "core/InternalPlugin.h"
#include "support/HostHarness.h"
#include "support/MessageLoopWaits.h"

/** Runs the message loop until the processor's load or save job (and what it
    posted) is done; the deadline only ends a test that would otherwise hang.
    An embedded processor's part of a loaded state is applied by its own job,
    which starts after the outer one: wait for that processor too. */
inline void waitUntilIdle (InternalPlugin& p)
{
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    while (juce::Time::getMillisecondCounter() < end)
    {
        pumpMessagesUntil ([&p] { return ! p.isBusy(); }, 20000);
        runPostedMessages();
        pumpMessages (30);
        if (! p.isBusy())
            return;
    }
}
