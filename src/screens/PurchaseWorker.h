#pragma once

#include "content/API_Adaptor.h"

#include <functional>
#include <memory>

/** Buys one store item at a time without the message thread waiting for the
    service: the request is built and the reply judged on the message thread
    (API_Adaptor's three purchase steps), the exchange itself runs on one of
    the process's background workers. The outcome reaches the caller's
    callback on the message thread. A worker destroyed meanwhile (its window
    closed) does not wait: the purchase carries on, and its outcome still
    reaches the user (the balance is stored and the user told), without the
    callback. */
class PurchaseWorker
{
public:
    using Done = std::function<void (bool bought)>;

    explicit PurchaseWorker (API_Adaptor& client);
    ~PurchaseWorker();

    /** Message thread: starts buying the item and returns true; false, and
        nothing sent, while an earlier purchase is under way or when the user
        is signed out (who is told so). */
    bool start (API_Adaptor::PurchaseKind kind, int id, Done onDone);

    /** True from start until the outcome has been handed over. Message thread. */
    bool isBusy() const noexcept { return busy; }

private:
    struct Flight
    {
        API_Adaptor::PurchaseKind kind;
        juce::URL address;
        WebRequestSlot slot;
    };

    void finish (const Flight& flight, const juce::String& replyText);

    API_Adaptor& client;
    Done done;
    bool busy = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PurchaseWorker)
    // Made on the message thread, copied by the job into its posted call.
    const juce::WeakReference<PurchaseWorker> self { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PurchaseWorker)
};
