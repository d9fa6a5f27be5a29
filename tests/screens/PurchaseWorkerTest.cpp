#include "content/LibraryManager.h"
#include "editor/MessageWindow.h"
#include "screens/PurchaseWorker.h"
#include "screens/ScreenFixture.h"

// Purchases sent on their own thread, judged on the message thread.
namespace
{
    class PurchaseWorkers : public ScreenTest
    {
    protected:
        API_Adaptor& client() { return data().getLibraryManager()->webClient; }
    };
}

TEST_F (PurchaseWorkers, TheOutcomeReachesTheMessageThreadAndADestroyedWorkerCallsNothingBack)
{
    signIn();

    juce::Array<bool> outcomes;
    const auto record = [&outcomes] (bool bought)
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        outcomes.add (bought);
    };

    {
        PurchaseWorker worker (client());
        fake.script ("presets/purchase/", FakeService::Reply::error ("error_message", "Already Owned"));
        ASSERT_TRUE (worker.start (API_Adaptor::PurchaseKind::preset, 12, record));
        ASSERT_TRUE (waitFor ([&] { return ! worker.isBusy(); }));

        // The next one may start from the callback's own thread once the first is over.
        fake.script ("clips/purchase", FakeService::Reply::error ("error_message", "Insufficient Funds"));
        ASSERT_TRUE (worker.start (API_Adaptor::PurchaseKind::clip, 3, record));
        ASSERT_TRUE (waitFor ([&] { return ! worker.isBusy(); }));
    }

    EXPECT_EQ (outcomes, juce::Array<bool> ({ true, false }));
    EXPECT_EQ (getLastMessageWindowText(), "Insufficient Funds");

    // A worker destroyed while the service holds its answer (the window
    // closed) waits for nothing: the purchase carries on and its outcome
    // still reaches the user, though no longer the callback.
    auto held = FakeService::Reply::json (R"({"balance": 3})");
    held.held = true;
    fake.script ("presets/purchase_pack/", held);

    auto worker = std::make_unique<PurchaseWorker> (client());
    ASSERT_TRUE (worker->start (API_Adaptor::PurchaseKind::pack, 5, record));
    ASSERT_TRUE (waitFor ([&] { return fake.requestsTo ("presets/purchase_pack/").size() == 1; }));

    worker.reset();
    pumpMessages (100);
    EXPECT_NE (getLastMessageWindowText(), "Purchase Complete!");
    fake.release();

    ASSERT_TRUE (waitFor ([&] { return user().getChildWithName ("Cratewick").hasProperty ("balance"); }));
    EXPECT_EQ ((double) user().getChildWithName ("Cratewick")["balance"], 3.0);
    EXPECT_EQ (getLastMessageWindowText(), "Purchase Complete!");
    EXPECT_EQ (outcomes.size(), 2);
}
