#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

/** Runs steps on the message thread at the end of a pass of JUCE's event
    loop, after every file descriptor that was ready in that pass has been
    served.

    JUCE's VST3 hosting serves a descriptor the plug-in registered with the
    host's run loop even when the plug-in removed it earlier in the same pass,
    and then remembers it: releasing the last plug-in asserts on removing a
    descriptor that is no longer there. A step that makes the plug-in remove
    its descriptors (closing its editor) runs here, where no later callback of
    the pass can follow it. Message thread only. */
class PassEndSteps
{
public:
    PassEndSteps();
    ~PassEndSteps();

    /** False when no descriptor could be made: post() then runs steps at once. */
    bool isReady() const noexcept { return readEnd >= 0; }

    void post (std::function<void()> step);

private:
    int readEnd = -1, writeEnd = -1;
    std::vector<std::function<void()>> pending;

    void runPending();

    JUCE_DECLARE_NON_COPYABLE (PassEndSteps)
};
