// API_Adaptor: purchases paid from the marketplace balance.

#include "content/API_Adaptor.h"

#include "content/ServiceReply.h"
#include "editor/MessageWindow.h"

#include <cmath>

namespace
{
    constexpr int purchaseTimeoutMs = 20000;
    constexpr int addToPackTimeoutMs = 4000;

    const juce::Identifier marketplaceChild ("Cratewick"), balanceId ("balance");

    enum class AlreadyOwned { isSuccess, isError };

    /** A balance the service sent as a number (or a number's text). */
    bool readBalance (const juce::var& value, float& balance)
    {
        if (! (value.isInt() || value.isInt64() || value.isDouble() || value.isString()))
            return false;

        const auto text = value.toString().trim();
        if (value.isString() && (text.isEmpty() || ! text.containsOnly ("0123456789.-+eE")))
            return false;

        balance = (float) (double) value;
        return std::isfinite (balance);
    }

    /** The part every purchase shares once the request is built: send, store,
        judge the reply, update the balance and tell the user. */
    bool completePurchase (API_Adaptor& client, const juce::URL& url, bool sendAsGet, AlreadyOwned alreadyOwned)
    {
        const auto text = sendAsGet ? API_Adaptor::getAndRead (url, purchaseTimeoutMs)
                                    : API_Adaptor::postAndRead (url, purchaseTimeoutMs);
        client.storeResult (url, text);

        const auto reply = ServiceReply::read (text, "tree");
        float balance = 0.0f;

        // Bought only when the reply parsed, has no error and names the new balance.
        if (reply.succeeded() && reply.tree.hasProperty (balanceId) && readBalance (reply.tree[balanceId], balance))
        {
            API_Adaptor::getUserTree().getOrCreateChildWithName (marketplaceChild, nullptr)
                .setProperty (balanceId, (double) balance, nullptr);
            showMessageWindow ("Purchase Complete!");
            client.sendChangeMessage();
            return true;
        }

        if (reply.hasError() && reply.error == "Already Owned" && alreadyOwned == AlreadyOwned::isSuccess)
            return true;

        showMessageWindow (reply.error.isNotEmpty() ? reply.error : juce::String ("Purchase Failed!"));
        return false;
    }

    /** Signed out: tells the user and sends nothing. */
    bool purchase (API_Adaptor& client, const juce::String& path, const juce::String& idField, int id,
                   bool sendAsGet, AlreadyOwned alreadyOwned)
    {
        if (API_Adaptor::getUserIdNumber() == -1)
        {
            showMessageWindow ("Not Logged In!");
            return false;
        }

        const auto url = API_Adaptor::endpoint (path)
                             .withParameter ("user_id", juce::String (API_Adaptor::getUserIdNumber()))
                             .withParameter (idField, juce::String (id));

        return completePurchase (client, url, sendAsGet, alreadyOwned);
    }
}

bool API_Adaptor::purchaseClip (int clipId)
{
    // A GET request, the fields in the query string: the service's form of it.
    return clipId != -1 && purchase (*this, "clips/purchase", "clip_id", clipId, true, AlreadyOwned::isSuccess);
}

bool API_Adaptor::purchasePack (int packId)
{
    return purchase (*this, "presets/purchase_pack/", "pack_id", packId, false, AlreadyOwned::isError);
}

bool API_Adaptor::purchasePreset (int presetId)
{
    return purchase (*this, "presets/purchase/", "preset_id", presetId, false, AlreadyOwned::isSuccess);
}

void API_Adaptor::notifyAssetPurchased (int assetId)
{
    request (endpoint ("presets/CW_asset_purchased/")
                 .withParameter ("user_id", juce::String (getUserIdNumber()))
                 .withParameter ("id", juce::String (assetId)),
             false);
}

void API_Adaptor::addPresetToPack (int presetId, int packId)
{
    postAndRead (endpoint ("presets/add_preset_to_pack/")
                     .withParameter ("preset_id", juce::String (presetId))
                     .withParameter ("pack_id", juce::String (packId)),
                 addToPackTimeoutMs);
}
