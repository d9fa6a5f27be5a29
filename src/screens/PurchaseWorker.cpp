/*
 * Carries one purchase from the message thread to a background job and back. The job holds the
 * Flight by shared pointer and the worker only weakly, so the exchange can outlive the worker;
 * whichever end remains settles the reply.
 */
#include "screens/PurchaseWorker.h"

#include "platform/BackgroundJobs.h"

PurchaseWorker::PurchaseWorker (API_Adaptor& c)
    : client (c)
{
}

PurchaseWorker::~PurchaseWorker() = default;

bool PurchaseWorker::start (API_Adaptor::PurchaseKind itemKind, int id, Done onDone)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (busy)
        return false;

    // Checked before busy and done are set, so a refused start leaves the worker free and drops
    // the callback uncalled.
    const auto url = API_Adaptor::purchaseAddress (itemKind, id);
    if (url.isEmpty())
        return false;

    // (juce::URL is copied by construction only: its copy assignment hands a
    // null pointer to memcpy for an empty post body.)
    auto flight = std::shared_ptr<Flight> (new Flight { itemKind, url, {} });
    done = std::move (onDone);
    busy = true;

    BackgroundJobs::add ([flight, weak = self]
                         {
                             const auto text = API_Adaptor::sendPurchase (flight->kind, flight->address, &flight->slot);

                             juce::MessageManager::callAsync ([weak, flight, text]
                             {
                                 // Tested on the message thread, so the worker cannot be destroyed
                                 // there between this test and finish.
                                 if (auto* worker = weak.get())
                                     worker->finish (*flight, text);
                                 else
                                     API_Adaptor::settlePurchase (flight->kind, text);
                             });
                         },
                         [flight] { flight->slot.cancel(); });
    return true;
}

void PurchaseWorker::finish (const Flight& flight, const juce::String& replyText)
{
    const auto bought = client.completePurchase (flight.kind, flight.address, replyText);
    busy = false;

    // The callback may start the next purchase: hand it over last.
    const auto callback = std::move (done);
    done = nullptr;

    if (callback)
        callback (bought);
}
