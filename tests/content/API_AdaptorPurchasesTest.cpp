/*
 * Runs purchases of clips, presets and packs against scripted replies and checks everything a
 * purchase touches: the returned flag, the message shown, the stored balance, the change
 * announcement and the request itself. The user tree and the last message text are shared between
 * clients, so they are set anew before each purchase. Purchases answer before they return, whereas
 * announcements need the message loop to run first. A second test covers the purchase notice and
 * the adding of a preset to a pack, which show no result to the user.
 */
#include "content/WebClientFixture.h"

#include "editor/MessageWindow.h"

#include <functional>
#include <optional>

namespace
{
    // Returns -1 when no balance is stored. A missing child gives an invalid tree, which has no
    // properties, so that case ends in -1 too.
    double storedBalance()
    {
        const auto market = API_Adaptor::getUserTree().getChildWithName ("Cratewick");
        return market.hasProperty ("balance") ? (double) market["balance"] : -1.0;
    }
}

TEST_F (WebClientTest, PurchaseRequests)
{
    using Reply = FakeService::Reply;

    // The result and the message are separate on purpose: a clip that is already owned returns
    // true but shows nothing and stores no balance. Path and reply are either both set or both
    // missing.
    struct Row
    {
        const char* name;
        std::function<bool (API_Adaptor&)> buy;
        const char* path;        ///< nullptr: nothing may be sent
        std::optional<Reply> reply;
        bool signedIn;
        bool result;
        const char* message;     ///< "" for none
        double balance;          ///< -1: untouched (none stored)
    };

    const auto clip = [] (API_Adaptor& c) { return c.purchaseClip (15); };
    const auto preset = [] (API_Adaptor& c) { return c.purchasePreset (11); };
    const auto pack = [] (API_Adaptor& c) { return c.purchasePack (5); };
    // The balance passes through a float. 12.3f widened to double is about 12.3000002, so
    // comparing with 12.3 would fail; 7.5 and 4.0 are exact in both types and need no such step.
    const auto balance12 = (double) 12.3f;

    // The rows fix these rules: an error text under either key outweighs a balance, an empty error
    // text counts as none, and a reply without a usable balance or error gives "Purchase Failed!".
    // "Already Owned" is a success for clips and presets but an error for packs.
    const Row rows[] = {
        { "clip bought",                 clip,   "clips/purchase",         Reply::json (R"({"balance": 12.3, "clip_id": 15})"), true, true, "Purchase Complete!", balance12 },
        { "preset bought",               preset, "presets/purchase/",      Reply::json (R"({"balance": 12.3})"), true, true, "Purchase Complete!", balance12 },
        { "pack bought",                 pack,   "presets/purchase_pack/", Reply::json (R"({"balance": 12.3})"), true, true, "Purchase Complete!", balance12 },
        { "a balance sent as text",      preset, "presets/purchase/",      Reply::json (R"({"balance": "7.5"})"), true, true, "Purchase Complete!", 7.5 },

        { "clip already owned",          clip,   "clips/purchase",         Reply::error ("error_message", "Already Owned"), true, true, "", -1 },
        { "preset already owned",        preset, "presets/purchase/",      Reply::error ("errorMessage", "Already Owned"), true, true, "", -1 },
        { "pack already owned: an error", pack,  "presets/purchase_pack/", Reply::error ("error_message", "Already Owned"), true, false, "Already Owned", -1 },

        { "refused",                     preset, "presets/purchase/",      Reply::error ("error_message", "Insufficient Funds"), true, false, "Insufficient Funds", -1 },
        { "refused under the other key", clip,   "clips/purchase",         Reply::error ("errorMessage", "Clip Withdrawn"), true, false, "Clip Withdrawn", -1 },
        { "a balance with an error is no purchase",
                                         pack,   "presets/purchase_pack/", Reply::json (R"({"balance": 3, "error_message": "Card Declined"})"), true, false, "Card Declined", -1 },
        { "an empty error key is no error",
                                         preset, "presets/purchase/",      Reply::json (R"({"balance": 4, "error_message": ""})"), true, true, "Purchase Complete!", 4.0 },

        { "empty reply",                 preset, "presets/purchase/",      Reply::empty(), true, false, "Purchase Failed!", -1 },
        { "neither key",                 clip,   "clips/purchase",         Reply::json (R"({"status": "ok"})"), true, false, "Purchase Failed!", -1 },
        { "server error page",           pack,   "presets/purchase_pack/", Reply::page (500, "<html>Server Error</html>"), true, false, "Purchase Failed!", -1 },
        { "body cut short",              preset, "presets/purchase/",      Reply::cutShort (R"({"balance": 12.3, "preset_id": 11})"), true, false, "Purchase Failed!", -1 },
        { "a balance that is no number", preset, "presets/purchase/",      Reply::hostile ("wrongTypes"), true, false, "Purchase Failed!", -1 },
        { "a balance out of range",      clip,   "clips/purchase",         Reply::hostile ("hugeNumber"), true, false, "Purchase Failed!", -1 },
        { "a balance past 64 bits",      pack,   "presets/purchase_pack/", Reply::hostile ("longInteger"), true, false, "Purchase Failed!", -1 },

        { "signed out: clip",            clip,   nullptr, std::nullopt, false, false, "Not Logged In!", -1 },
        { "signed out: preset",          preset, nullptr, std::nullopt, false, false, "Not Logged In!", -1 },
        { "signed out: pack",            pack,   nullptr, std::nullopt, false, false, "Not Logged In!", -1 },
        { "clip -1",                     [] (API_Adaptor& c) { return c.purchaseClip (-1); }, nullptr, std::nullopt, true, false, "", -1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Scripts of the row before must not answer this one.
        fake.clearScripts();
        if (row.reply)
            fake.script (row.path, *row.reply);

        // Both branches have to leave a user tree without a balance, because rows that expect -1
        // come after rows that stored one.
        if (row.signedIn)
            signIn();
        else
            API_Adaptor::setUserTree (juce::ValueTree ("userData"));

        // Clears the text of the last window; otherwise "Purchase Complete!" from an earlier row
        // would be read again where no message is expected.
        showMessageWindow ({});
        const auto before = fake.count();

        API_Adaptor client;
        ChangeCounter changes (client);

        EXPECT_EQ (row.buy (client), row.result);
        EXPECT_EQ (getLastMessageWindowText(), juce::String (row.message));
        EXPECT_DOUBLE_EQ (storedBalance(), row.balance);
        // Gives the announcement time to arrive, and a wrong one as well, before the count is
        // compared.
        pumpMessages (50);
        EXPECT_EQ (changes.count, juce::String (row.message) == "Purchase Complete!" ? 1 : 0) << "announced only when bought";

        if (row.path == nullptr)
        {
            EXPECT_EQ (fake.count(), before) << "nothing sent";
            // The rest builds strings from row.path, which must not be done with a null pointer.
            continue;
        }

        // With exactly one new request, the last one recorded must be this purchase.
        ASSERT_EQ (fake.count(), before + 1);
        const auto seen = fake.requests().back();
        const std::string idField = std::string (row.path) == "clips/purchase" ? "clip_id"
                                  : std::string (row.path) == "presets/purchase/" ? "preset_id" : "pack_id";
        // Clips are bought with GET, presets and packs with POST.
        expectShape (seen, { std::string (row.path) == "clips/purchase" ? "GET" : "POST", row.path, { "user_id", idField },
                             { { "user_id", "7" } } });
        // The lookup goes by path, so the whole address is compared to prove which request the
        // reply belongs to. This runs for failed purchases too: even an empty reply is stored.
        EXPECT_EQ (client.getResult (API_Adaptor::endpoint (row.path)).url.toString (true),
                   API_Adaptor::endpoint (row.path).withParameter ("user_id", "7").withParameter (idField, seen.field (idField)).toString (true))
            << "the reply is stored under the request";
    }
}

TEST_F (WebClientTest, PurchaseNoticesAndPackAssignment)
{
    signIn ("ana@example.com", 7);
    API_Adaptor client;

    client.notifyAssetPurchased (15);
    expectShape (nextRequestTo ("presets/CW_asset_purchased/", 0), { "POST", "presets/CW_asset_purchased/", { "user_id", "id" }, { { "user_id", "7" }, { "id", "15" } } });

    // Signed out, the notice is still sent, with -1 as the user, while a purchase would be refused
    // before sending.
    API_Adaptor::setUserTree (juce::ValueTree ("userData"));
    client.notifyAssetPurchased (16);
    expectShape (nextRequestTo ("presets/CW_asset_purchased/", 1), { "POST", "presets/CW_asset_purchased/", { "user_id", "id" }, { { "user_id", "-1" } } });

    showMessageWindow ({});
    // The user is still signed out here, and the request carries no user_id.
    client.addPresetToPack (11, 5);
    expectShape (nextRequestTo ("presets/add_preset_to_pack/", 0), { "POST", "presets/add_preset_to_pack/", { "preset_id", "pack_id" }, { { "preset_id", "11" }, { "pack_id", "5" } } });
    EXPECT_EQ (getLastMessageWindowText(), "");
    EXPECT_EQ (client.getResult (API_Adaptor::endpoint ("presets/add_preset_to_pack/")).timeMs, 0u) << "not stored";
}
