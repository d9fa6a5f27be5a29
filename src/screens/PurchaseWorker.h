#pragma once

#include "content/API_Adaptor.h"

#include <functional>
#include <optional>

/** Buys one store item at a time without the message thread waiting for the
    service: the request is built and the reply judged on the message thread
    (API_Adaptor's three purchase steps), the exchange itself runs on the
    worker "Store Purchase". The outcome reaches the caller's callback on the
    message thread, unless the worker has been destroyed meanwhile.
    Destroying it cancels a purchase in flight (within about a second). */
class PurchaseWorker : private juce::Thread
{
public:
    using Done = std::function<void (bool bought)>;

    explicit PurchaseWorker (API_Adaptor& client);
    ~PurchaseWorker() override;

    /** Message thread: starts buying the item and returns true; false, and
        nothing sent, while an earlier purchase is under way or when the user
        is signed out (who is told so). */
    bool start (API_Adaptor::PurchaseKind kind, int id, Done onDone);

    /** True from start until the outcome has been handed over. Message thread. */
    bool isBusy() const noexcept { return busy; }

private:
    void run() override;
    void finish (const juce::String& replyText);

    API_Adaptor& client;
    API_Adaptor::PurchaseKind kind = API_Adaptor::PurchaseKind::preset;
    std::optional<juce::URL> address;
    Done done;
    bool busy = false;
    WebRequestSlot slot;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PurchaseWorker)
    // Made on the message thread, copied by the worker into its posted call.
    const juce::WeakReference<PurchaseWorker> self { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PurchaseWorker)
};
