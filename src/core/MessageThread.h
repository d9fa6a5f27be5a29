#pragma once

#include <juce_events/juce_events.h>

namespace MessageThread
{
    /** True on the message thread; false on every other thread and while no
        message manager exists. Never creates one. */
    inline bool isCurrent() noexcept
    {
        const auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        return mm != nullptr && mm->isThisTheMessageThread();
    }
}
