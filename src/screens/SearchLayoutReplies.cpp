// SearchLayout: the store's replies, purchases and activations of the result table.

#include "screens/SearchLayout.h"

#include "content/LibraryManager.h"
#include "content/ReplyBounds.h"
#include "core/InternalPlugin.h"
#include "editor/MessageWindow.h"
#include "screens/SearchResults.h"

namespace
{
    /** Tells the user, once per reply (the screens share the client and its
        replies), that the store answered with something that is no reply: a
        body that is not JSON (the client keeps an empty tree for it), or
        JSON that holds nothing at all; or with JSON that holds more than the
        client reads, which was refused whole. */
    void tellOfAnUnreadableReply (const API_Adaptor::Result& reply)
    {
        static juce::uint32 toldOf = 0; // the reply last told of; message thread

        const auto unreadable = reply.text.containsNonWhitespaceChars() && reply.tree.getNumProperties() == 0
                                && reply.tree.getNumChildren() == 0;

        if (unreadable && reply.timeMs != toldOf)
        {
            toldOf = reply.timeMs;
            showMessageWindow (reply.tooLarge ? ReplyBounds::refusedNotice ("results") : juce::String ("The store's reply could not be read"));
        }
    }

    const juce::Identifier nameId ("name"), packNameId ("pack_name"), idId ("id"), titleId ("title"),
                           paginationId ("pagination"), pageId ("page"), pagesId ("pages"), presetIdId ("preset_id"),
                           clipIdId ("clip_id"), balanceId ("balance"), ownedId ("owned");

    enum class Reply { none, audioSearch, packSearch, presetSearch, presetPackSearch, purchases, presetPack,
                       audioPack, presetPurchase, clipPurchase, download };

    Reply kindOf (const juce::URL& url)
    {
        const auto address = url.toString (false);
        if (address.startsWith ("file"))
            return Reply::download;

        static const std::pair<const char*, Reply> endpoints[] = {
            { "audioclip/search_audio/", Reply::audioSearch },   { "pack/search/", Reply::packSearch },
            { "presets/get_presets/", Reply::presetSearch },     { "presets/search_packs/", Reply::presetPackSearch },
            { "customer/get_purchases/", Reply::purchases },     { "presets/get_pack/", Reply::presetPack },
            { "pack/get_pack_info/", Reply::audioPack },         { "presets/purchase/", Reply::presetPurchase },
            { "clips/purchase", Reply::clipPurchase } };

        for (const auto& [path, kind] : endpoints)
            if (address == API_Adaptor::endpoint (path).toString (false))
                return kind;

        return Reply::none;
    }

    juce::String fieldOf (const juce::URL& url, const juce::String& name)
    {
        const auto index = url.getParameterNames().indexOf (name);
        return index >= 0 ? url.getParameterValues()[index] : juce::String();
    }

    /** Tells the user, once per reply (the screens share the client and its
        replies), that a reply held more than a page. Message thread. */
    void tellOfACutReply (const API_Adaptor::Result& reply, const ReplyBounds::Copy& bounded)
    {
        static juce::uint32 toldOf = 0;

        if (bounded.longestList > 0 && reply.timeMs != toldOf)
        {
            toldOf = reply.timeMs;
            showMessageWindow (ReplyBounds::cutNotice ("results", ReplyBounds::entriesPerList, bounded.longestList));
        }
    }

    /** A search reply answers the search the screen shows only when it was
        asked with the same text; an older search's reply can still be stored. */
    bool answersCurrentSearch (const API_Adaptor::Result& reply, const SearchQuery& query)
    {
        return fieldOf (reply.url, "search") == query.text;
    }
}

void SearchLayout::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == client)
    {
        handleClientReplies();
    }
    else if (source == &resultTable)
    {
        const auto name = resultTable.getFocusedItem()[nameId].toString();
        if (name.isNotEmpty() && processor != nullptr)
            processor->loadPresetByName (name);
    }
    else
    {
        return;
    }

    if (client->searchQuery.text.isEmpty())
        updateModeButton();
}

void SearchLayout::handleClientReplies()
{
    if (client->getNumResults() >= 10)
        client->purgeOldResults();

    const API_Adaptor::ResultList replies (client->results);
    auto& query = client->searchQuery;
    juce::ValueTree shown;

    for (int i = replies.size(); --i >= 0;)
    {
        const auto reply = API_Adaptor::getResultAt (replies, i);
        const auto kind = kindOf (reply.url);

        if (kind == Reply::none)
            continue;

        const auto isSearch = kind == Reply::audioSearch || kind == Reply::packSearch || kind == Reply::presetSearch
                              || kind == Reply::presetPackSearch;

        if (isSearch && ! answersCurrentSearch (reply, query))
            continue;

        // The reply's own tree is shared with the client's list: work on a
        // copy, of no more than a page of it (the user told once of the rest).
        const auto bounded = ReplyBounds::copy (reply.tree);
        const auto tree = bounded.tree;

        tellOfACutReply (reply, bounded);

        if (isSearch)
            sharedData->online = reply.text.isNotEmpty();

        switch (kind)
        {
            case Reply::audioSearch:
            case Reply::presetSearch:
                showQueryText();
                shown = tree;
                break;

            case Reply::packSearch:
            case Reply::purchases:
                shown = tree;
                break;

            case Reply::presetPack:
            case Reply::audioPack:
            {
                shown = tree;
                const auto audio = kind == Reply::audioPack;
                if (audio && shown.hasProperty (packNameId))
                    shown.setProperty (nameId, shown[packNameId], nullptr);

                if (shown.hasProperty (audio ? packNameId : nameId))
                {
                    auto node = SearchResults::findPack (resultsTree, shown[nameId].toString());
                    const auto product = audio ? audioProductName : (processor != nullptr ? processor->getName() : juce::String());
                    sharedData->getLibraryManager()->storePack (product, shown);

                    if (node.isValid())
                        SearchResults::replaceProperties (node, shown);
                }
                break;
            }

            case Reply::presetPurchase:
            case Reply::clipPurchase:
            {
                const auto id = (int) tree.getProperty (kind == Reply::presetPurchase ? presetIdId : clipIdId, -1);
                if (id > 0)
                    markOwned (resultsTree, id);
                break;
            }

            case Reply::presetPackSearch:
            case Reply::download:
            case Reply::none:
                break;
        }

        // A search or list the store answered with no reply at all shows
        // no results, and says why.
        if (isSearch || kind == Reply::purchases)
            tellOfAnUnreadableReply (reply);

        auto pagination = tree.getChildWithName (paginationId);
        if (pagination.isValid())
        {
            query.page = (int) pagination.getProperty (pageId, 1);
            query.numPages = (int) pagination.getProperty (pagesId, 1);
        }

        updateModeButton();
        break;
    }

    if (columns.isVisible())
        buildResults (shown);
}

void SearchLayout::showQueryText()
{
    // Setting a label's text closes its editor: never while the user types.
    if (searchBox.isBeingEdited())
        return;

    const auto& text = client->searchQuery.text;
    const auto shown = searchBox.isShowingNoSearch() ? juce::String() : searchBox.getText();

    if (shown != text)
        searchBox.setText (text.isEmpty() ? searchBox.getPlaceholder() : text, juce::dontSendNotification);
}

//==============================================================================
void SearchLayout::clearResults()
{
    showResults (SearchResults::makeEmpty());
}

void SearchLayout::buildResults (juce::ValueTree reply)
{
    SearchResults::addReplyEntries (resultsTree, reply, [this] (juce::ValueTree& node) { buildLocalPackResults (node); });
}

void SearchLayout::markOwned (juce::ValueTree tree, int id)
{
    for (const auto& node : SearchResults::markOwned (tree, id))
    {
        // The follow-up goes through the processor's client, whose replies the processor reads.
        auto& requester = processor != nullptr ? processor->webClient : *client;

        if (node.hasProperty (titleId))
            requester.requestAudioInfoById (id, false, false);
        else
            requester.requestPresetById (id);
    }
}

void SearchLayout::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    auto focused = focusedTree.getChild (0);

    if (property == balanceId)
    {
        if (focused.isValid())
            focused.setProperty (ownedId, 1, nullptr);

        auto& list = resultTable.listBox;
        const auto row = list.getSelectedRow();
        auto rowTree = resultTable.tree.getChild (row);

        if (row >= 0 && focused.isValid() && rowTree.isValid() && rowTree[idId] == focused[idId])
            rowTree.copyPropertiesFrom (focused, nullptr);

        list.updateContent();
        list.repaint();

        juce::MessageManager::callAsync ([safe = self]
        {
            if (auto* screen = safe.getComponent())
                screen->updateModeButton();
        });
    }

    if (property == ownedId && processor != nullptr && focused.isValid()
        && (int) processor->getMeta()[idId] == (int) focused[idId])
        processor->copyPresetMetadata (focused);
}
