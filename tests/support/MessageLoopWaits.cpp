/*
 * Waits by posting a marker behind the messages already queued and pumping until it has run, once
 * before and once after the notifier delivers.
 */
#include "support/MessageLoopWaits.h"

#include "params/ParameterHostNotifier.h"
#include "support/HostHarness.h"

#include <atomic>
#include <memory>

bool runPostedMessages (int timeoutMilliseconds)
{
    // Shared with the posted lambda, which may still run after a timed-out wait has returned.
    auto reached = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([reached] { reached->store (true); });
    return pumpMessagesUntil ([reached] { return reached->load(); }, timeoutMilliseconds);
}

bool waitUntilHostHeardAll (int timeoutMilliseconds)
{
    // What the input posted, then what the notifier's timer would pass on next.
    const juce::SharedResourcePointer<ParameterHostNotifier> notifier;
    const auto posted = runPostedMessages (timeoutMilliseconds);
    notifier->deliver();
    return runPostedMessages (timeoutMilliseconds) && posted;
}
