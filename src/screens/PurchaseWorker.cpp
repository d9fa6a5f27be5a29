#include "screens/PurchaseWorker.h"

PurchaseWorker::PurchaseWorker (API_Adaptor& c)
    : juce::Thread ("Store Purchase"), client (c)
{
}

PurchaseWorker::~PurchaseWorker()
{
    signalThreadShouldExit();
    slot.cancel();
    waitForThreadToExit (-1);
}

bool PurchaseWorker::start (API_Adaptor::PurchaseKind itemKind, int id, Done onDone)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (busy)
        return false;

    const auto url = API_Adaptor::purchaseAddress (itemKind, id);
    if (url.isEmpty())
        return false;

    // The previous run has handed its outcome over, so it has ended or is ending.
    waitForThreadToExit (-1);

    kind = itemKind;
    address.emplace (url);
    done = std::move (onDone);
    busy = true;
    slot.reset();
    startThread();
    return true;
}

void PurchaseWorker::run()
{
    const auto text = API_Adaptor::sendPurchase (kind, *address, &slot);

    if (threadShouldExit())
        return;

    juce::MessageManager::callAsync ([weak = self, text]
    {
        if (auto* worker = weak.get())
            worker->finish (text);
    });
}

void PurchaseWorker::finish (const juce::String& replyText)
{
    const auto bought = client.completePurchase (kind, *address, replyText);
    busy = false;

    // The callback may start the next purchase: hand it over last.
    const auto callback = std::move (done);
    done = nullptr;

    if (callback)
        callback (bought);
}
