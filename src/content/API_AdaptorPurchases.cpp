// API_Adaptor: purchases paid from the marketplace balance.

#include "content/API_Adaptor.h"

#include "content/ServiceReply.h"
#include "editor/MessageWindow.h"
#include "platform/BackgroundJobs.h"

#include <cmath>

namespace
{
    constexpr int purchaseTimeoutMs = 20000;
    constexpr int addToPackTimeoutMs = 4000;

    const juce::Identifier marketplaceChild ("Cratewick"), balanceId ("balance");

    // Tells settlePurchase whether the service's "Already Owned" error counts as a successful
    // purchase of that kind.
    enum class AlreadyOwned { isSuccess, isError };

    /** A balance the service sent as a number (or a number's text). */
    bool readBalance (const juce::var& value, float& balance)
    {
        // Other kinds of value, such as a bool or void, would convert to 1 or 0 and pass for a
        // real balance.
        if (! (value.isInt() || value.isInt64() || value.isDouble() || value.isString()))
            return false;

        const auto text = value.toString().trim();
        // Rejects text such as "nan" or "12 USD", which a plain conversion could turn into a
        // number.
        if (value.isString() && (text.isEmpty() || ! text.containsOnly ("0123456789.-+eE")))
            return false;

        balance = (float) (double) value;
        // "1e99" passes the character test but is infinite as a float, so it is refused here. The
        // output may have been written by then; use it only after a true result.
        return std::isfinite (balance);
    }

    struct PurchaseForm
    {
        const char* path;
        const char* idField;
        bool sendAsGet;
        AlreadyOwned alreadyOwned;
    };

    // The preset case leaves the switch to reach the last return, so a value outside the enum also
    // gets a complete form.
    PurchaseForm formOf (API_Adaptor::PurchaseKind kind)
    {
        switch (kind)
        {
            // A GET request, the fields in the query string: the service's form of it.
            case API_Adaptor::PurchaseKind::clip:   return { "clips/purchase", "clip_id", true, AlreadyOwned::isSuccess };
            case API_Adaptor::PurchaseKind::pack:   return { "presets/purchase_pack/", "pack_id", false, AlreadyOwned::isError };
            case API_Adaptor::PurchaseKind::preset: break;
        }

        return { "presets/purchase/", "preset_id", false, AlreadyOwned::isSuccess };
    }
}

//==============================================================================
juce::URL API_Adaptor::purchaseAddress (PurchaseKind kind, int id)
{
    // Signed out: tells the user and sends nothing.
    if (getUserIdNumber() == -1)
    {
        showMessageWindow ("Not Logged In!");
        return {};
    }

    const auto form = formOf (kind);
    return endpoint (form.path)
        .withParameter ("user_id", juce::String (getUserIdNumber()))
        .withParameter (form.idField, juce::String (id));
}

// Blocks the calling thread until the reply is read or the request ends. With a slot, the request
// can be reached from outside while it runs.
juce::String API_Adaptor::sendPurchase (PurchaseKind kind, const juce::URL& url, WebRequestSlot* slot)
{
    WebRequest request (url, ! formOf (kind).sendAsGet, purchaseTimeoutMs);

    // A refused publish means the request is never sent, and the caller gets an empty text.
    if (slot != nullptr && ! slot->publish (request))
        return {};

    auto text = readReply (request);

    // Withdrawn while the local request still exists, so the slot does not go on naming one that
    // has ended.
    if (slot != nullptr)
        slot->withdraw();

    return text;
}

// Second half of a purchase: keeps the raw reply under its address, then lets settlePurchase judge
// it.
bool API_Adaptor::completePurchase (PurchaseKind kind, const juce::URL& url, const juce::String& replyText)
{
    storeResult (url, replyText);

    auto balanceChanged = false;
    const auto bought = settlePurchase (kind, replyText, &balanceChanged);

    // Listeners are told only after the new balance is in the user tree. An already owned clip
    // returns true without a change message.
    if (balanceChanged)
        sendChangeMessage();

    return bought;
}

// The flag may be null and is only ever set to true, so the caller must start it at false, as
// completePurchase does.
bool API_Adaptor::settlePurchase (PurchaseKind kind, const juce::String& replyText, bool* balanceChanged)
{
    const auto reply = ServiceReply::read (replyText, "tree");
    float balance = 0.0f;

    // Bought only when the reply parsed, has no error and names the new balance.
    if (reply.succeeded() && reply.tree.hasProperty (balanceId) && readBalance (reply.tree[balanceId], balance))
    {
        getUserTree().getOrCreateChildWithName (marketplaceChild, nullptr).setProperty (balanceId, (double) balance, nullptr);
        showMessageWindow ("Purchase Complete!");
        if (balanceChanged != nullptr)
            *balanceChanged = true;
        return true;
    }

    // The match is exact. For a clip or preset this ends quietly as success; for a pack it falls
    // through, shows "Already Owned" and returns false.
    if (reply.hasError() && reply.error == "Already Owned" && formOf (kind).alreadyOwned == AlreadyOwned::isSuccess)
        return true;

    // The fixed text covers replies without an error text, for example one that parsed but has no
    // usable balance.
    showMessageWindow (reply.error.isNotEmpty() ? reply.error : juce::String ("Purchase Failed!"));
    return false;
}

bool API_Adaptor::purchase (PurchaseKind kind, int id)
{
    const auto url = purchaseAddress (kind, id);
    // The empty URL of a signed-out user stops the chain before anything is sent, with the user
    // already told by purchaseAddress.
    return ! url.isEmpty() && completePurchase (kind, url, sendPurchase (kind, url));
}

bool API_Adaptor::purchaseClip (int clipId)
{
    // An id of -1 returns false without a message or a request.
    return clipId != -1 && purchase (PurchaseKind::clip, clipId);
}

bool API_Adaptor::purchasePack (int packId)
{
    return purchase (PurchaseKind::pack, packId);
}

bool API_Adaptor::purchasePreset (int presetId)
{
    return purchase (PurchaseKind::preset, presetId);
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
    // Built before the job is queued. The job captures only this URL and no pointer to the
    // adaptor, so it does not depend on the adaptor staying alive.
    const auto url = endpoint ("presets/add_preset_to_pack/")
                         .withParameter ("preset_id", juce::String (presetId))
                         .withParameter ("pack_id", juce::String (packId));

    // Sent on a worker: the answer is not examined, and nobody waits for it.
    BackgroundJobs::add ([url] { postAndRead (url, addToPackTimeoutMs); });
}
