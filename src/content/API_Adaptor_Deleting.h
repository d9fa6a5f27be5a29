#pragma once

#include "content/API_Adaptor.h"

/** A web client for one-off reports: created with new and never deleted by
    its creator. It deletes itself at the first timer tick after its worker
    has ended, that is after its first request, dropping anything queued
    after it. One that never queues anything lives until JUCE's shutdown
    deletes it with the other DeletedAtShutdown objects. */
class API_Adaptor_Deleting : public API_Adaptor,
                             public juce::DeletedAtShutdown
{
public:
    API_Adaptor_Deleting() = default;
    ~API_Adaptor_Deleting() override = default;

    void workerStopped() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (API_Adaptor_Deleting)
};
