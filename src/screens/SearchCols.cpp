// SearchCols: the view, its layout, the results it mirrors and the presses on it.

#include "screens/SearchCols.h"

#include "content/API_Adaptor.h"
#include "content/LibraryManager.h"
#include "core/InternalPlugin.h"
#include "core/Shared.h"
#include "editor/MessageWindow.h"
#include "platform/FileOps.h"
#include "screens/ResultFileUrl.h"
#include "screens/SearchColsPackItem.h"
#include "screens/SearchColsPresetItem.h"

namespace
{
    const juce::Identifier packsId ("packs"), presetsId ("presets"), clipsId ("clips"), packType ("pack"),
                           nameId ("name"), idId ("id"), titleId ("title"), pathId ("path"), packId ("pack"),
                           packIdId ("pack_id"), ownedId ("owned");

    /** A pack entry's list of results: its "presets", else its "clips". */
    juce::ValueTree listOf (const juce::ValueTree& pack)
    {
        // An entry with neither child gives an invalid tree, which callers must test before they
        // show it.
        const auto presets = pack.getChildWithName (presetsId);
        return presets.isValid() ? presets : pack.getChildWithName (clipsId);
    }

    bool isExistingFile (const juce::File& file)
    {
        return file != juce::File() && file.existsAsFile();
    }
}

//==============================================================================
SearchCols::SearchCols (InternalPlugin* p)
    : packColumn (std::make_unique<PackColumn>()),
      presetColumn (std::make_unique<PresetColumn>()),
      purchase (sharedData->getLibraryManager()->webClient)
{
    setName ("result columns");

    addAndMakeVisible (packViewport);
    addAndMakeVisible (presetViewport);
    // Passing false leaves the column with its unique_ptr; a viewport that owned it too would
    // delete it a second time.
    packViewport.setViewedComponent (packColumn.get(), false);
    presetViewport.setViewedComponent (presetColumn.get(), false);
    packViewport.getVerticalScrollBar().addListener (this);
    presetViewport.getVerticalScrollBar().addListener (this);

    // Presses on cards and rows reach mouseDown with the card or row as the event's component.
    addMouseListener (this, true);

    packViewport.setScrollBarPosition (true, false);
    for (auto* viewport : { &packViewport, &presetViewport })
    {
        viewport->setScrollBarsShown (true, false, false, false);
        viewport->setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);
    }

    presetColumn->moreButton.onClick = [this] { showMore(); };

    plugin = p;
    client = &sharedData->getLibraryManager()->webClient;
    client->addChangeListener (this);
}

void SearchCols::stopFollowingTheClient()
{
    // The view stays a listener of the results tree until its destructor, so a late change can
    // still ask for a rebuild; updateFromResults sees this flag and does nothing.
    following = false;
    rebuildTick.stop();
    client->removeChangeListener (this);
    packColumn->stopAddingCards();
}

bool SearchCols::letGoOfAPart (double ms)
{
    // All rows go in one call, which ends there so that the cards get the time of the following
    // calls.
    if (! presetColumn->items.isEmpty())
    {
        presetColumn->clear();
        return false;
    }

    return packColumn->dropCards (ms);
}

SearchCols::~SearchCols()
{
    // The pointer leads to the owner's own member, so that member must outlive this view or be
    // rebound before it goes.
    if (boundTree != nullptr)
        boundTree->removeListener (this);

    // Does nothing when stopFollowingTheClient has already removed the listener.
    client->removeChangeListener (this);
    packViewport.getVerticalScrollBar().removeListener (this);
    presetViewport.getVerticalScrollBar().removeListener (this);
    removeMouseListener (this);
}

void SearchCols::setResultsTree (juce::ValueTree& ownersTree)
{
    if (boundTree != nullptr)
        boundTree->removeListener (this);

    // Two holds on the same data: the pointer keeps the listener on the owner's variable, which is
    // what reports an assignment, while results is a handle that stays on the old tree until
    // valueTreeRedirected replaces it.
    boundTree = &ownersTree;
    results = ownersTree;
    ownersTree.addListener (this);
    postRebuild();
}

//==============================================================================
void SearchCols::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto half = w / 2;
    const auto tp = packViewport.getScrollBarThickness(), tr = presetViewport.getScrollBarThickness();

    // Column bounds are relative to their viewports, and a column's width leaves room for the
    // scroll bar: with w = 600 and a bar of 8, the pack column starts at 12 and is 288 wide. The
    // height is provisional for the pack column, whose own resized derives it from its cards.
    packColumn->setBounds (tp + 4, 0, half - 4 - tp, h);
    presetColumn->setBounds (4, 0, half - 4 - tr, h);

    packViewport.setBoundsRelative (0.0f, 0.0f, 0.5f, 1.0f);
    presetViewport.setBoundsRelative (0.5f, 0.0f, 0.5f, 1.0f);

    // Called directly because setBounds calls resized only when the size has changed.
    packColumn->resized();
    presetColumn->resized();
}

//==============================================================================
void SearchCols::updateFromResults()
{
    if (! following)
        return;

    // Results without a pack list leave both columns as they are.
    const auto packs = results.getChildWithName (packsId);
    if (! packs.isValid())
        return;

    packColumn->setPacks (packs);

    // Read only after setPacks, which selects the first pack when none is selected; in the other
    // order a fresh result would show cards but no rows.
    const auto list = listOf (packColumn->selectedPack);
    if (list.isValid())
        presetColumn->setItems (list);
}

void SearchCols::postRebuild()
{
    // Not a posted message: JUCE runs the messages posted while it works
    // through its queue in the same turn, and new results come in a message.
    // Rebuilds asked for before the tick make one.
    rebuildTick.start ([this]
    {
        updateFromResults();
        return true;
    });
}

void SearchCols::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // The tree is nested as packs, pack, list, entry. A child of the pack list is a new pack and
    // needs a card.
    if (parent == results.getChildWithName (packsId))
    {
        postRebuild();
        return;
    }

    // For a new entry the parent is the list and the grandparent the pack it belongs to.
    const auto grandParent = parent.getParent();

    if (packColumn->selectedPack.isValid() && grandParent == packColumn->selectedPack)
    {
        // The captured child is a handle that shares the entry's data, so the entry stays alive
        // until the message runs, even if it leaves the tree before that.
        juce::MessageManager::callAsync ([column = juce::Component::SafePointer<PresetColumn> (presetColumn.get()), child]
        {
            if (auto* c = column.getComponent())
                c->addItem (child);
        });
        return;
    }

    if (grandParent.hasType (packType))
    {
        // An entry of a pack that is not shown: give it the pack's store id
        // when the library knows the pack and the entry's id disagrees.
        if (grandParent[nameId] == child[packId]
            && (int) child.getProperty (packIdId, -1) != (int) grandParent.getProperty (idId, -1)
            && plugin != nullptr)
        {
            // A missing id counts as -1 on both sides, so an entry and a pack that both lack one
            // agree and no lookup is made.
            const auto record = sharedData->getLibraryManager()->getPackByName (plugin->getName(), child[packId].toString());
            if (record.hasProperty (idId))
                child.setProperty (packIdId, record[idId], nullptr);
        }
    }
}

void SearchCols::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    // Changes anywhere below the bound tree arrive here; a changed entry is no pack, so it finds
    // no card and only the test below can apply to it.
    if (auto* item = packColumn->findItemFor (tree))
        item->loadImage();

    // A shown result changed (bought, say): its row shows it at once.
    if (tree.getParent() == presetColumn->columnTree && presetColumn->columnTree.isValid())
    {
        presetColumn->forgetLocalFiles();
        presetColumn->repaint();
    }
}

void SearchCols::valueTreeRedirected (juce::ValueTree& tree)
{
    // The cards and rows hold handles into the old tree, so they go before results changes.
    // Clearing also drops the selection, which lets the rebuild select the first pack of the new
    // tree.
    packColumn->clear();
    presetColumn->clear();
    results = tree.getRoot();
    repaint();

    // A new tree may come whole (a finished local search): show what it holds.
    if (results.getChildWithName (packsId).isValid())
        postRebuild();
}

void SearchCols::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A download may have finished: the cards and rows show what is on disk.
    packColumn->repaint();
    presetColumn->forgetLocalFiles();
    presetColumn->repaint();
}

//==============================================================================
void SearchCols::mouseDown (const juce::MouseEvent& e)
{
    const auto* component = e.eventComponent;

    // The listener hears presses on all nested components, scroll bars included. One that is
    // neither a row nor a card itself, such as a child inside a card, selects nothing in the pack
    // column.
    if (const auto row = presetColumn->indexOfRow (component); row >= 0)
    {
        itemClicked (row, e);
        return;
    }

    for (int k = 0; k < packColumn->items.size(); ++k)
        if (component == packColumn->items.getUnchecked (k))
            packClicked (k, e);
}

void SearchCols::itemClicked (int row, const juce::MouseEvent& e)
{
    const auto entry = presetColumn->columnTree.getChild (row);
    auto* rowComponent = presetColumn->componentForRow (row);

    presetColumn->setSelectedItem (entry);
    // Two steps up, from the entry past its list to the pack, so that the highlighted card matches
    // the pressed row.
    packColumn->setSelectedPack (entry.getParent().getParent());

    if (sharedData->isDeveloperAccount() && e.mods.isRightButtonDown())
        showTreeProperties (entry);

    // Selecting is all that a press left of the strip does: in a row 300 wide, x = 280 stops here
    // and 281 goes on. A row without a component has no strip to test.
    if (rowComponent == nullptr || rowComponent->getMouseXYRelative().x <= rowComponent->getWidth() - buyAreaWidth)
        return;

    const auto localFile = API_Adaptor::getLocalFileFor (getResultFileUrl (entry));

    if (! isExistingFile (localFile))
    {
        downloadItemFile (entry);
        return;
    }

    buyItem (entry, localFile);
}

void SearchCols::buyItem (const juce::ValueTree& entry, const juce::File& localFile)
{
    // Clips carry a "title" and presets do not, which is how the service is told what is being
    // bought.
    const auto kind = entry.hasProperty (titleId) ? API_Adaptor::PurchaseKind::clip : API_Adaptor::PurchaseKind::preset;

    // The callback holds the entry and the file by value and not the view, so it does not depend
    // on the view still being there.
    purchase.start (kind, (int) entry[idId], [entry, localFile] (bool bought)
    {
        if (! bought)
            return;

        // A preview is replaced by the bought file: delete the preview, but
        // only ever one of our downloads.
        if (localFile.getFileNameWithoutExtension().endsWith ("_p"))
        {
            if (FileOps::isInsideFolder (localFile, downloadsFolder))
                localFile.deleteFile();

            // The captured handle is const, so a second one is needed to write through. Both share
            // one node: the change lands in the results tree and reaches valueTreePropertyChanged,
            // which repaints the row.
            auto owned = entry;
            owned.setProperty (ownedId, true, nullptr);
        }
    });
}

void SearchCols::packClicked (int index, const juce::MouseEvent& e)
{
    const auto pack = packColumn->items.getUnchecked (index)->pack;
    packColumn->setSelectedPack (pack);

    const auto list = listOf (pack);
    if (list.isValid())
        presetColumn->setItems (list);

    // A newly chosen pack starts with no row selected and at its top, not at the scroll position
    // of the pack before.
    presetColumn->setSelectedItem ({});
    presetViewport.getVerticalScrollBar().setCurrentRangeStart (0.0);
    // Comes last because it reads the selected pack and whether the rows need a scroll bar.
    updateMoreButton();

    if (sharedData->isDeveloperAccount() && e.mods.isRightButtonDown())
        showTreeProperties (pack);
}

void SearchCols::updateMoreButton()
{
    const auto id = (int) packColumn->selectedPack.getProperty (idId, -1);
    const auto& q = client->searchQuery;
    const auto morePages = q.page != q.numPages;

    // Shown in three cases: the selected pack is not the one the query lists; it is, but its rows
    // are too few to scroll and pages remain; or a text search has pages left. With query pack 7
    // and no text, selecting pack 12 shows the button, while pack 7 on page 1 of 3 with a visible
    // scroll bar hides it, since scrolling pages on.
    const auto visible = (id != -1 && id != q.packId)
                         || (! presetViewport.getVerticalScrollBar().isVisible() && id == q.packId && morePages)
                         || (q.text.isNotEmpty() && morePages);

    presetColumn->moreButton.setVisible (visible);
}

void SearchCols::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Both presses of a double click have already gone through mouseDown, so the row is selected
    // by now.
    const auto row = presetColumn->indexOfRow (e.eventComponent);
    if (row < 0)
        return;

    const auto entry = presetColumn->columnTree.getChild (row);

    // Presets are loaded by name through the plugin; the other search types go on to find an audio
    // file.
    if (client->searchQuery.searchType == SearchQuery::presets)
    {
        if (entry.hasProperty (nameId) && plugin != nullptr)
            plugin->loadPresetByName (entry[nameId].toString());
        return;
    }

    juce::String path;
    // The file a download would land in takes precedence; the entry's own path counts only when it
    // has no usable address. That path must be absolute, as juce::File expects.
    if (const auto url = getResultFileUrl (entry); ! url.isEmpty())
    {
        if (const auto file = API_Adaptor::getLocalFileFor (url); file != juce::File())
            path = file.getFullPathName();
    }
    else if (entry.hasProperty (pathId) && juce::File::isAbsolutePath (entry[pathId].toString()))
    {
        path = juce::File (entry[pathId].toString()).getFullPathName();
    }

    if (path.isNotEmpty() && juce::File (path).existsAsFile())
    {
        if (plugin != nullptr)
            plugin->openFile (path);
    }
    else
    {
        downloadItemFile (entry);
    }
}

void SearchCols::downloadItemFile (const juce::ValueTree& entry)
{
    // A link that is refused (outside the policy, or no address) is told of;
    // a failed download is told by the library.
    const auto url = getResultFileUrl (entry);
    if (url.isEmpty() && getResultFileLink (entry).isNotEmpty())
        showMessageWindow ("Cannot open this link");
    else if (! isExistingFile (API_Adaptor::getLocalFileFor (url)))
        client->downloadFile (url);
}

//==============================================================================
void SearchCols::scrollBarMoved (juce::ScrollBar* bar, double)
{
    // Both bars report here, but only the right column has pages to fetch.
    if (bar != &presetViewport.getVerticalScrollBar())
        return;

    const auto total = (int) bar->getMaximumRangeLimit();
    const auto visibleEnd = bar->getCurrentRange().getEnd();

    // Pages on within 15 pixels of the end: with a total of 1000, a visible end of 985 asks for
    // more and 984 does not. A running client thread holds the request back, since one scroll can
    // bring many such calls near the end.
    if (! bar->isVisible() || total <= 30 || visibleEnd + 15 < total || client->isThreadRunning())
        return;

    // The query is pointed at the selected pack first, so that the page asked for is one of that
    // pack.
    if (packColumn->selectedPack.isValid())
        client->searchQuery.packId = (int) packColumn->selectedPack[idId];

    client->nextPage();
}

void SearchCols::showMore()
{
    const auto id = (int) packColumn->selectedPack.getProperty (idId, -1);
    const auto& q = client->searchQuery;

    // Paging fits when the query already lists the selected pack without a text, or when a text
    // search shows a pack without an id. Otherwise the selected card fetches its content: with the
    // text "bass" and pack 12 selected, neither case holds.
    if ((id == q.packId && q.text.isEmpty()) || (id == -1 && q.text.isNotEmpty()))
        client->nextPage();
    else
        packColumn->requestSelectedPackContent();
}

//==============================================================================
void showTreeProperties (const juce::ValueTree& tree)
{
    const auto addProperties = [] (juce::PopupMenu& menu, const juce::ValueTree& node)
    {
        for (int i = 0; i < node.getNumProperties(); ++i)
        {
            const auto name = node.getPropertyName (i);
            menu.addItem (name.toString() + " : " + node[name].toString(), [] {});
        }
    };

    juce::PopupMenu menu;
    // Goes one level down only: for a pack, its list's own properties show but the entries in that
    // list do not.
    for (const auto& child : tree)
    {
        juce::PopupMenu sub;
        addProperties (sub, child);
        menu.addSubMenu (child.getType().toString(), sub);
    }

    addProperties (menu, tree);
    // Returns at once while the menu stays open; the items hold copied text, so later changes to
    // the tree do not alter them.
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition());
}
