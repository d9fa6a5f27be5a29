// API_Adaptor: records of packs, presets and audio clips, clip fetches and
// the current versions of the maker's products.

#include "content/API_Adaptor.h"

#include "content/ServiceReply.h"
#include "platform/UrlPolicy.h"

namespace
{
    // Both limits apply to get_audio_info lookups that wait. The second one bounds the lookup in
    // fetchAudioClip, not the transfer of the clip that follows it.
    constexpr int audioInfoTimeoutMs = 3000;
    constexpr int clipFetchTimeoutMs = 10000;

    /** The account for the preset records: none for an empty address or the
        placeholder that stands for a signed-out user. */
    juce::URL withAccountForPresetRecords (const juce::URL& url)
    {
        const auto email = API_Adaptor::getUserEmailText();
        if (email.isEmpty() || email == API_Adaptor::getServiceConfig().placeholderEmail)
            return url;

        return url.withParameter ("user_email", email);
    }

    // Used by the waiting and the queued lookup alike. Pack and account are added only when known,
    // while the file name is always sent, so callers rule out an empty one first.
    juce::URL audioInfoByFile (const juce::String& fileName, const juce::String& packName)
    {
        auto url = API_Adaptor::endpoint ("audioclip/get_audio_info/");
        if (packName.isNotEmpty())
            url = url.withParameter ("pack", packName);
        if (API_Adaptor::hasUserEmail())
            url = url.withParameter ("email", API_Adaptor::getUserEmailText());
        return url.withParameter ("filename", fileName);
    }
}

// Returns nothing to the caller, since the request is not waited for. The same holds for the three
// pack requests below it.
void API_Adaptor::requestPackInfoByName (const juce::String& packName)
{
    request (endpoint ("pack/get_pack_info/").withParameter ("name", packName), false);
}

void API_Adaptor::requestPackInfoById (int packId)
{
    request (endpoint ("pack/get_pack_info/").withParameter ("id", juce::String (packId)), false);
}

void API_Adaptor::requestPackByName (const juce::String& productName, const juce::String& packName)
{
    request (endpoint ("presets/get_pack/")
                 .withParameter ("product_name", productName)
                 .withParameter ("pack_name", packName),
             false);
}

void API_Adaptor::requestPackById (int packId)
{
    request (endpoint ("presets/get_pack/").withParameter ("pack_id", juce::String (packId)), false);
}

// The returned Result is a blank one and not the list of packs. The product name is shortened
// before it is sent, as downloadPreset does too.
API_Adaptor::Result API_Adaptor::listPacks (const juce::String& productName)
{
    request (endpoint ("presets/list_packs/").withParameter ("product", shortenProductName (productName)), false);
    return {};
}

// With blocking set, the caller gets what request returns; requestPresetById has no such choice
// and returns a blank Result.
API_Adaptor::Result API_Adaptor::requestPresetByName (const juce::String& productName, const juce::String& presetName, bool blocking)
{
    return request (withAccountForPresetRecords (endpoint ("presets/get_preset/")
                                                     .withParameter ("preset_name", presetName)
                                                     .withParameter ("product_name", productName)),
                    blocking);
}

API_Adaptor::Result API_Adaptor::requestPresetById (int presetId)
{
    request (withAccountForPresetRecords (endpoint ("presets/get_preset/").withParameter ("preset_id", juce::String (presetId))),
             false);
    return {};
}

// Waits up to three seconds, stores the reply among the results, announces it and returns the tree
// of the last entry. An empty file name returns an empty tree with no request and no change
// message.
juce::ValueTree API_Adaptor::requestAudioInfoByFile (const juce::String& fileName, const juce::String& packName)
{
    if (fileName.isEmpty())
        return {};

    const auto url = audioInfoByFile (fileName, packName);
    storeResult (url, postAndRead (url, audioInfoTimeoutMs));
    sendChangeMessage();

    // Taken only now, so the lock is not held by this method during the network wait. It keeps
    // other threads from changing the list while the last entry is read.
    const juce::ScopedLock sl (results.getLock());
    return results.getLast().tree;
}

void API_Adaptor::queueAudioInfoByFile (const juce::String& fileName, const juce::String& packName)
{
    if (fileName.isNotEmpty())
        request (audioInfoByFile (fileName, packName), false);
}

// Negative ids are ignored, but zero is sent. The synchronous form stores the reply before
// returning and, unlike requestAudioInfoByFile, sends no change message itself.
void API_Adaptor::requestAudioInfoById (int clipId, bool synchronous, bool owned)
{
    if (clipId < 0)
        return;

    auto url = endpoint ("audioclip/get_audio_info/").withParameter ("id", juce::String (clipId));
    // The parameter is present only when true; there is no "owned=0".
    if (owned)
        url = url.withParameter ("owned", "1");

    const auto email = getUserEmailText();
    if (email.isNotEmpty())
        url = url.withParameter ("email", email);

    if (synchronous)
        storeResult (url, postAndRead (url, audioInfoTimeoutMs));
    else
        request (url, false);
}

// Works in two steps: a lookup that blocks for up to ten seconds, then a download that is only
// queued. If the reply offers just the preview "kick_p.mp3" and a full-quality "kick" file is
// already on disk, getLocalFileFor picks that file and queueDownload returns without a transfer.
void API_Adaptor::fetchAudioClip (int clipId, const juce::String& packName)
{
    auto url = endpoint ("audioclip/get_audio_info/").withParameter ("id", juce::String (clipId));
    if (hasUserEmail())
        url = url.withParameter ("email", getUserEmailText());
    if (packName.isNotEmpty())
        url = url.withParameter ("pack", packName);

    const auto reply = ServiceReply::read (postAndRead (url, clipFetchTimeoutMs), "resp");

    // A present but empty "download_link" means no file: the preview is not tried.
    juce::String link;
    if (reply.tree.hasProperty ("download_link"))
        link = reply.tree["download_link"].toString();
    else if (reply.tree.hasProperty ("preview_link"))
        link = reply.tree["preview_link"].toString();

    // A link juce::URL cannot hold becomes an empty address: nothing is fetched.
    if (link.isNotEmpty())
        downloadFile (UrlPolicy::toUrl (link));
}

void API_Adaptor::requestCurrentVersions()
{
    // The installers offered are this system's.
    request (endpoint ("updates/get_all_current_versions/").withParameter ("OS", "Linux"), false);
}
