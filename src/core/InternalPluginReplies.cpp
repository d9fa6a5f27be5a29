// InternalPlugin: the web client's replies, the current preset's store
// records, its asset and the store's ownership rule.

#include "core/InternalPlugin.h"

#include "content/FailedDownload.h"
#include "content/LibraryManager.h"
#include "content/PresetAccess.h"
#include "content/ServiceReply.h"
#include "editor/MessageWindow.h"
#include "platform/UrlPolicy.h"

#include <atomic>
#include <cmath>

namespace
{
    const juce::Identifier idId ("id"), nameId ("name"), presetNameId ("preset_name"), ownedId ("owned"),
                           assetId ("asset"), balanceId ("balance"), clipIdId ("clip_id"), presetIdId ("preset_id"),
                           emailId ("email"), userIdId ("userId"), sampleBankId ("SampleBankName");

    const char* const assetLinkKeys[] = { "download_link", "audio_link", "preview_link" };

    std::atomic<bool> userInfoRequested { false };

    juce::String pathOf (const juce::URL& url)
    {
        const auto address = url.toString (false);
        const auto base = API_Adaptor::getBaseAddress();
        return base.isNotEmpty() && address.startsWith (base) ? address.substring (base.length()) : juce::String();
    }

    juce::String fieldOf (const juce::URL& url, const juce::String& name)
    {
        const auto index = url.getParameterNames().indexOf (name);
        return index >= 0 ? url.getParameterValues()[index] : juce::String();
    }

    /** A store id: a whole number sent as a number or as a number's text; -1 otherwise. */
    int idOf (const juce::var& value)
    {
        if (value.isInt() || value.isInt64())
            return (int) value;

        if (value.isDouble())
            return std::isfinite ((double) value) && (double) value == std::floor ((double) value) ? (int) value : -1;

        const auto text = value.toString().trim();
        if (value.isString() && text.isNotEmpty() && text.substring (text.startsWithChar ('-') ? 1 : 0).containsOnly ("0123456789"))
            return text.getIntValue();

        return -1;
    }

    int idOf (const juce::ValueTree& tree, const juce::Identifier& key)
    {
        return tree.hasProperty (key) ? idOf (tree[key]) : -1;
    }

    /** The record a reply carries: its first child, or the first entry of a
        list that the reply wraps it in. Invalid when there is none. */
    juce::ValueTree firstRecordOf (const juce::ValueTree& reply)
    {
        auto record = reply.getChild (0);
        if (record.isValid() && record.getNumProperties() == 0)
            record = record.getChild (0);

        return record.getNumProperties() > 0 ? record : juce::ValueTree();
    }

    /** A balance as the service sent it: a finite number, or a number's text read as one. */
    juce::var balanceOf (const juce::var& value)
    {
        if (value.isInt() || value.isInt64())
            return value;

        if (value.isDouble())
            return std::isfinite ((double) value) ? value : juce::var();

        const auto text = value.toString().trim();
        if (value.isString() && text.isNotEmpty() && text.containsOnly ("0123456789.-+eE"))
            if (const auto number = text.getDoubleValue(); std::isfinite (number))
                return number;

        return {};
    }

    juce::String sampleBankFileName (const juce::ValueTree& meta)
    {
        const auto bank = meta[sampleBankId].toString();
        return bank.isEmpty() ? juce::String() : bank + "_sample.flac";
    }
}

//==============================================================================
void InternalPlugin::handleApiReply()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (webClient.getNumResults() >= 10)
        webClient.purgeOldResults();

    const API_Adaptor::ResultList replies (webClient.results);

    // Every reply is applied and then removed, whatever it held: one that
    // could not be used never holds back the ones after it.
    for (int i = replies.size(); --i >= 0;)
    {
        const auto reply = API_Adaptor::getResultAt (replies, i);
        applyReply (reply);
        webClient.removeHandledResult (reply);
    }
}

void InternalPlugin::applyReply (const API_Adaptor::Result& reply)
{
    if (const auto failed = failedPresetDownloadOf (reply); failed.isNotEmpty())
    {
        presetDownloadFailed (failed, reply.tree[API_Adaptor::downloadErrorKey].toString());
        return;
    }

    // A clip or sample bank that could not be fetched is told of as well.
    if (const auto message = FailedDownload::messageFor (reply); message.isNotEmpty())
        showMessageWindow (message);

    if (reply.url.getScheme() == "file")
    {
        applyDownloadedFile (reply);
        assetReceived (reply);
        return;
    }

    const auto path = pathOf (reply.url);

    if (ServiceReply::hasErrorKey (reply.tree))
    {
        // An upload the service refused is no saved preset; other errors change nothing.
        if (path == "presets/upload_preset/")
            applyUploadReply (reply);
        return;
    }

    if (path == "registration/get_user_info/")
    {
        if (reply.tree.hasProperty (emailId))
            sharedData->mergeUserData (reply.tree);
        return;
    }

    if (path == "presets/upload_preset/")
    {
        applyUploadReply (reply);
        return;
    }

    if (path == "presets/get_pack/")
        applyPackRecord (reply);
    else if (path == "presets/get_preset/")
        applyPresetRecord (reply);
    else if (path == "audioclip/get_audio_info/")
        applyAudioInfo (reply);
    else if (path == "presets/purchase/" || path == "clips/purchase")
        applyPurchase (reply, path == "presets/purchase/");
    else
        return;

    apiReplyReceived (reply);
}

void InternalPlugin::applyPackRecord (const API_Adaptor::Result& reply)
{
    const auto name = reply.tree[nameId].toString();
    if (name.isEmpty())
        return;

    const auto id = idOf (reply.tree, idId);

    // The packs tree may be the library's, which other threads read under its lock.
    const juce::ScopedLock sl (sharedData->getLibraryManager()->getLock());
    auto pack = packs.getOrCreateChildWithName (juce::Identifier (name), nullptr);

    if (id == -1)
        pack.setProperty (idId, -1, nullptr);
    else
        pack.copyPropertiesAndChildrenFrom (reply.tree, nullptr);
}

void InternalPlugin::applyPresetRecord (const API_Adaptor::Result& reply)
{
    if (const auto record = firstRecordOf (reply.tree); record.isValid())
    {
        copyPresetMetadata (record);
        return;
    }

    // The store does not know the preset: its id is forgotten and the store
    // asked once more by name; a second empty reply finds no id.
    if (meta.hasProperty (idId))
    {
        meta.removeProperty (idId, nullptr);
        requestCurrentPresetInfo (false);
    }
}

void InternalPlugin::applyAudioInfo (const API_Adaptor::Result& reply)
{
    const auto infoId = idOf (reply.tree, idId);
    const auto assetId = getCurrentPresetId();

    if (infoId == -1)
        return;

    // The record of the asset's own clip; or, for an asset without a clip,
    // the record of the sample bank that was asked for by file name.
    const auto requestedFile = fieldOf (reply.url, "filename");
    const auto forThisAsset = assetId != -1 ? infoId == assetId
                                            : requestedFile.isNotEmpty() && requestedFile == sampleBankFileName (meta);
    if (! forThisAsset)
        return;

    // The store's record replaces the asset's (ownership once granted stays).
    auto asset = getMetaAsset();
    for (int i = asset.getNumProperties(); --i >= 0;)
        if (const auto key = asset.getPropertyName (i); key != ownedId && key != idId)
            asset.removeProperty (key, nullptr);

    updateAssetInfo (reply.tree);
}

void InternalPlugin::applyPurchase (const API_Adaptor::Result& reply, bool presetPurchase)
{
    if (reply.tree.hasProperty (balanceId))
        if (const auto balance = balanceOf (reply.tree[balanceId]); ! balance.isVoid())
            sharedData->setUserBalance (balance);

    const auto assetClip = getCurrentPresetId();
    if (assetClip != -1 && idOf (reply.tree, clipIdId) == assetClip)
        setAssetOwned (true);

    // Only the purchase of this very preset makes it owned.
    const auto presetId = idOf (meta, idId);
    if (presetPurchase && presetId != -1 && idOf (reply.tree, presetIdId) == presetId)
        setCurrentPresetOwned (true);
}

void InternalPlugin::applyUploadReply (const API_Adaptor::Result& reply)
{
    const auto record = ServiceReply::hasErrorKey (reply.tree) ? juce::ValueTree() : firstRecordOf (reply.tree);

    if (! record.isValid())
    {
        const auto reason = ServiceReply::getErrorText (reply.tree);
        showMessageWindow (reason.isNotEmpty() ? "Upload Failed: " + reason : juce::String ("Upload Failed"));
        return;
    }

    copyPresetMetadata (record);
    showMessageWindow ("Preset Saved");
}

juce::String InternalPlugin::failedPresetDownloadOf (const API_Adaptor::Result& reply) const
{
    if (! reply.tree.hasProperty (API_Adaptor::downloadErrorKey))
        return {};

    // A refused download keeps the service's address; a failed transfer, its target's.
    if (reply.url.getScheme() != "file")
        return pathOf (reply.url) == "presets/download_preset/" ? fieldOf (reply.url, "preset_name") : juce::String();

    const auto file = reply.url.getLocalFile();
    return file.hasFileExtension (".fx") ? file.getFileNameWithoutExtension() : juce::String();
}

void InternalPlugin::applyDownloadedFile (const API_Adaptor::Result& reply)
{
    if (! juce::File::isAbsolutePath (reply.text))
        return;

    const juce::File file (reply.text);
    if (! file.existsAsFile() || ! file.getFileExtension().equalsIgnoreCase (".fx"))
        return;

    // A preset file: taken into the catalogue, and loaded when it is the one
    // the user asked for meanwhile.
    const auto name = file.getFileNameWithoutExtension();
    importPresetFile (name);

    if (name.isNotEmpty() && name == getLastRequestedPreset())
    {
        clearLastRequestedPreset();
        if (getPresetFile (name) != juce::File())
            loadPresetByName (name);
    }
}

//==============================================================================
juce::ValueTree InternalPlugin::readableMeta() const
{
    return juce::MessageManager::existsAndIsCurrentThread() ? meta : publishedMeta.peek();
}

int InternalPlugin::getCurrentPresetId() const
{
    return idOf (readableMeta().getChildWithName (assetId), idId);
}

juce::URL InternalPlugin::getCurrentAssetUrl() const
{
    return getAssetUrl (readableMeta().getChildWithName (assetId));
}

juce::URL InternalPlugin::getAssetUrl (const juce::ValueTree& asset)
{
    // The link comes from a reply: built only as the address policy allows.
    for (const auto* key : assetLinkKeys)
        if (const auto link = asset[key].toString(); link.isNotEmpty())
            return UrlPolicy::toUrl (link);

    return {};
}

juce::String InternalPlugin::getCurrentAssetFile() const
{
    const auto url = getCurrentAssetUrl();
    if (url.isEmpty())
        return {};

    const auto file = API_Adaptor::getLocalFileFor (url);
    return file == juce::File() ? juce::String() : file.getFullPathName();
}

void InternalPlugin::requestAssetInfo (bool blocking)
{
    const auto current = readableMeta();
    if (! current.isValid())
        return;

    // The message thread never waits for the service: there the request is queued.
    const auto wait = blocking && ! juce::MessageManager::existsAndIsCurrentThread();
    const auto id = idOf (current.getChildWithName (assetId), idId);

    if (id == -1)
    {
        const auto fileName = sampleBankFileName (current);
        if (fileName.isEmpty())
            return;

        if (wait)
            webClient.requestAudioInfoByFile (fileName, {});
        else
            webClient.queueAudioInfoByFile (fileName, {});
        return;
    }

    const auto owned = isPresetTreeAccessible (current, API_Adaptor::getUserIdNumber());
    webClient.requestAudioInfoById (id, wait, owned);

    // Stored without being announced: announced here, so that the message
    // thread applies it as it applies every reply.
    if (wait)
        webClient.sendChangeMessage();
}

void InternalPlugin::updateAssetInfo (juce::ValueTree info)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! info.hasProperty (idId))
        return;

    const auto infoId = idOf (info, idId);
    const auto currentId = getCurrentPresetId();
    if (infoId == -1 || (currentId != -1 && currentId != infoId))
        return;

    auto asset = getMetaAsset();
    const auto accessible = isCurrentPresetAccessible();

    for (int i = 0; i < info.getNumProperties(); ++i)
    {
        const auto key = info.getPropertyName (i);
        const auto value = info[key];

        if (key == ownedId)
        {
            // A store record never takes ownership away.
            if (accessible || (bool) value)
                asset.setProperty (ownedId, true, nullptr);
        }
        else if (key == idId)
        {
            asset.setProperty (idId, infoId, nullptr);
        }
        else
        {
            asset.setProperty (key, value, nullptr);
        }
    }

    if (const auto url = getCurrentAssetUrl(); ! url.isEmpty())
        if (const auto local = API_Adaptor::getLocalFileFor (url); local != juce::File() && ! local.existsAsFile())
            webClient.downloadFile (url);

    sendChangeMessage();
}

void InternalPlugin::requestCurrentPresetInfo (bool blocking)
{
    if (! mainInstance)
        return;

    const auto current = readableMeta();
    if (! current.isValid())
        return;

    auto name = current[nameId].toString();
    if (name.isEmpty())
        name = current[presetNameId].toString();
    if (name.isEmpty())
        return;

    // Blocking stores and announces the reply; the message thread applies it.
    webClient.requestPresetByName (getName(), name, blocking && ! juce::MessageManager::existsAndIsCurrentThread());
}

void InternalPlugin::requestUserInfo()
{
    const auto email = sharedData->getUserEmail();
    if (email.isEmpty() || email == sharedData->config.placeholderEmail || sharedData->getUserTree().hasProperty (userIdId))
        return;

    webClient.requestUserInfoByEmail (email, false);
}

void InternalPlugin::requestUserInfoOnce()
{
    if (mainInstance && ! userInfoRequested.exchange (true))
        requestUserInfo();
}

//==============================================================================
bool InternalPlugin::isCurrentPresetAccessible()
{
    return isPresetTreeAccessible (readableMeta(), sharedData->getUserId());
}

void InternalPlugin::setCurrentPresetOwned (bool owned)
{
    if ((bool) meta.getProperty (ownedId, false) != owned)
        meta.setProperty (ownedId, owned, nullptr);
}

void InternalPlugin::setAssetOwned (bool owned)
{
    auto asset = getMetaAsset();
    if ((bool) asset.getProperty (ownedId, false) != owned)
        asset.setProperty (ownedId, owned, nullptr);
}

bool InternalPlugin::syncAssetOwnership()
{
    const auto id = getCurrentPresetId();
    if (id == -1)
        return true;

    auto* library = sharedData->getLibraryManager();
    const auto inMeta = (bool) meta.getChildWithName (assetId).getProperty (ownedId, false);
    const auto inLibrary = library->isClipOwned (id);

    if (! inMeta && ! inLibrary)
        return false;

    if (! inMeta)
        setAssetOwned (true);

    if (! inLibrary)
    {
        auto clip = library->findClip (id);
        const juce::ScopedLock sl (library->getLock());
        clip.setProperty (ownedId, true, nullptr);
    }

    return true;
}
