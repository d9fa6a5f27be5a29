// LibraryManager: store packs, the library's web replies and pack installation.

#include "content/LibraryManager.h"

#include "content/FailedDownload.h"
#include "content/PackInstaller.h"
#include "content/ServiceReply.h"
#include "content/ReplyBounds.h"
#include "core/MySharedData.h"
#include "core/Shared.h"
#include "editor/MessageWindow.h"
#include "platform/FileOps.h"
#include "platform/UrlPolicy.h"

#include <unordered_map>

namespace
{
    const juce::Identifier idId ("id"), nameId ("name"), packsId ("packs"), clipIdId ("clip_id"), ownedId ("owned"),
                           packType ("pack");

    const juce::String siblingProduct ("Ondrell");

    /** The first pack of a product by id and by name, for storing many records in linear time. */
    struct PackIndex
    {
        explicit PackIndex (const juce::ValueTree& productTree)
        {
            for (const auto& pack : productTree)
            {
                byId.emplace (TreeIndex::keyOf (pack[idId]), pack);
                byName.emplace (TreeIndex::keyOf (pack[nameId]), pack);
            }
        }

        void forget (const juce::ValueTree& pack)
        {
            for (auto* map : { &byId, &byName })
                for (auto it = map->begin(); it != map->end();)
                    it = it->second == pack ? map->erase (it) : std::next (it);
        }

        std::unordered_map<juce::String, juce::ValueTree> byId, byName;
    };

    void storeInto (juce::ValueTree& productTree, const juce::ValueTree& record, PackIndex& index)
    {
        if (! record.hasProperty (idId) || ! record.hasProperty (nameId))
            return;

        const auto idKey = TreeIndex::keyOf (record[idId]);
        const auto nameKey = TreeIndex::keyOf (record[nameId]);

        auto node = index.byId.count (idKey) != 0 ? index.byId[idKey] : juce::ValueTree();

        if (! node.isValid())
        {
            // A new id under a known name replaces that pack.
            if (index.byName.count (nameKey) != 0)
            {
                const auto old = index.byName[nameKey];
                index.forget (old);
                productTree.removeChild (old, nullptr);
            }

            node = juce::ValueTree (packType);
            productTree.appendChild (node, nullptr);
        }

        if (node != record)
            node.copyPropertiesFrom (record, nullptr);

        index.byId.emplace (idKey, node);
        index.byName.emplace (nameKey, node);
    }

    juce::String addressAfterBase (const juce::URL& url)
    {
        const auto address = url.toString (false);
        const auto base = API_Adaptor::getBaseAddress();
        return base.isNotEmpty() && address.startsWith (base) ? address.substring (base.length()) : address;
    }

    juce::String fieldOf (const juce::URL& url, const juce::String& name)
    {
        const auto index = url.getParameterNames().indexOf (name);
        return index >= 0 ? url.getParameterValues()[index] : juce::String();
    }

    /** Tells the user, once per reply, that a pack list held more packs than are stored. */
    void tellOfACutList (const API_Adaptor::Result& reply, int sent)
    {
        static juce::uint32 toldOf = 0; // the reply last told of; message thread

        if (sent > ReplyBounds::packsPerList && reply.timeMs != toldOf)
        {
            toldOf = reply.timeMs;
            showMessageWindow (ReplyBounds::cutNotice ("packs", ReplyBounds::packsPerList, sent));
        }
    }
}

//==============================================================================
void LibraryManager::storePack (const juce::String& product, const juce::ValueTree& pack)
{
    storeRecords (product, { pack });
}

void LibraryManager::storePacks (const juce::String& product, const juce::ValueTree& list)
{
    juce::Array<juce::ValueTree> records;
    for (const auto& pack : list)
        records.add (pack);

    storeRecords (product, records);
}

void LibraryManager::storeRecords (const juce::String& product, const juce::Array<juce::ValueTree>& records)
{
    const juce::ScopedLock sl (lock);

    auto productTree = getChildTree (product);
    if (! productTree.isValid())
        return;

    PackIndex index (productTree);
    for (const auto& pack : records)
        storeInto (productTree, pack, index);
}

juce::ValueTree LibraryManager::getPackByName (const juce::String& product, const juce::String& name)
{
    return findOrRequestPack (product, nameId, name);
}

juce::ValueTree LibraryManager::getPackById (const juce::String& product, int id)
{
    return findOrRequestPack (product, idId, id);
}

juce::ValueTree LibraryManager::findOrRequestPack (const juce::String& product, const juce::Identifier& key, const juce::var& value)
{
    juce::ValueTree result;
    bool ask = false;
    {
        const juce::ScopedLock sl (lock);
        result = getChildTree (product).getChildWithProperty (key, value);

        // The store is asked once per pack in a session: a pack it keeps no
        // record of would otherwise be asked for at every search. Packs that
        // only this machine has (the user's own) are never asked for.
        if (! result.isValid() && ! (key == nameId && isLocalPackName (value.toString())))
            ask = packsAsked.insert (product + "\n" + key.toString() + "\n" + TreeIndex::keyOf (value)).second;
    }

    if (ask)
        requestPack (product, value);

    return result;
}

bool LibraryManager::isLocalPackName (const juce::String& name)
{
    return name.isEmpty() || name == "User";
}

void LibraryManager::downloadFile (const juce::URL& url)
{
    // Links come from the service's replies: only addresses of the service policy are fetched.
    if (UrlPolicy::isAllowedServiceAddress (url))
        webClient.downloadFile (url);
    else
        showMessageWindow ("Cannot open this link");
}

//==============================================================================
void LibraryManager::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &webClient)
        handleReplies();

    sendChangeMessage();
}

void LibraryManager::handleReplies()
{
    if (webClient.getNumResults() > 9)
        webClient.purgeOldResults();

    const API_Adaptor::ResultList replies (webClient.results);

    for (int i = replies.size(); --i >= 0;)
    {
        const auto reply = API_Adaptor::getResultAt (replies, i);
        const auto address = addressAfterBase (reply.url);

        // A download the user asked for that failed or was refused: told once.
        if (const auto message = FailedDownload::messageFor (reply); message.isNotEmpty())
        {
            webClient.removeHandledResult (reply);
            showMessageWindow (message);
            continue;
        }

        // A reply with an error key is a refusal, whatever else it echoes.
        if (! reply.url.toString (false).startsWith ("file") && ServiceReply::hasErrorKey (reply.tree))
            continue;

        if (address == "pack/get_pack_info/")
        {
            storePack (siblingProduct, reply.tree);
        }
        else if (reply.url.toString (false).startsWith ("file"))
        {
            installDownloadedZip (reply);
            webClient.purgeOldResults();
        }
        else if (address == "presets/list_packs/")
        {
            // A list that names no product is skipped; the replies after it are still handled.
            if (const auto product = fieldOf (reply.url, "product"); product.isNotEmpty())
            {
                // A product has some hundreds of packs: a list far longer is
                // stored up to its bound only, so that the message thread
                // never works through the rest.
                const auto list = reply.tree.getChildWithName (packsId);
                storeRecords (product, ReplyBounds::firstChildren (list, ReplyBounds::packsPerList));
                tellOfACutList (reply, list.getNumChildren());
            }
        }
        else if (address == "clips/purchase")
        {
            if (reply.tree.hasProperty (clipIdId))
            {
                auto clip = findClip ((int) reply.tree[clipIdId]);
                const juce::ScopedLock sl (lock);
                clip.setProperty (ownedId, 1, nullptr);
            }
        }
    }
}

void LibraryManager::installDownloadedZip (const API_Adaptor::Result& reply)
{
    const auto path = reply.text;
    if (! juce::File::isAbsolutePath (path))
        return;

    const juce::File file (path);
    if (file.getFileExtension() != ".zip" || ! file.existsAsFile() || ! FileOps::isInsideFolder (file, userSupportFolder))
        return;

    // Unpacked on the installer's thread; the reply goes now, so that it is installed once.
    webClient.removeResult (reply);
    packInstaller->install (file, [] (bool installed)
    {
        showMessageWindow (installed ? "New Presets Installed" : "Install Failed");
    });
}

//==============================================================================
// Requests to the store

void LibraryManager::requestPackList()
{
    webClient.listPacks (MySharedData::getProductName());
}

void LibraryManager::requestClipInfo (int id)
{
    webClient.requestAudioInfoById (id, false, false);
}

void LibraryManager::requestPack (const juce::String& product, const juce::var& nameOrId)
{
    const auto byName = nameOrId.isString();
    const auto name = nameOrId.toString();
    const auto id = (int) nameOrId;

    if (product == siblingProduct)
    {
        if (byName)
            webClient.requestPackInfoByName (name);
        else
            webClient.requestPackInfoById (id);
    }
    else if (byName)
    {
        webClient.requestPackByName (product, name);
    }
    else
    {
        webClient.requestPackById (id);
    }
}
