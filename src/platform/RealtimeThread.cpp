/*
 * Keeps one flag per thread; each scope restores the value it found, so leaving an inner scope
 * does not end the outer one.
 */
#include "platform/RealtimeThread.h"

namespace
{
    thread_local bool realtime = false;
}

ScopedRealtimeThread::ScopedRealtimeThread() noexcept
    : wasRealtime (realtime)
{
    realtime = true;
}

ScopedRealtimeThread::~ScopedRealtimeThread()
{
    realtime = wasRealtime;
}

bool isRealtimeThread() noexcept
{
    return realtime;
}
