#pragma once

#include "core/InternalPlugin.h"
#include "support/HostHarness.h"

/** Runs the message loop until the processor's load or save job (and what it
    posted) is done, for up to a few seconds. An embedded processor's part of
    a loaded state is applied by its own job, which starts after the outer
    one: wait for that processor too. */
inline void waitUntilIdle (InternalPlugin& p)
{
    for (int i = 0; i < 500; ++i)
    {
        pumpMessages (5);
        if (! p.isBusy())
            pumpMessages (30);
        if (! p.isBusy())
            return;
    }
}
