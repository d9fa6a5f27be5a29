// CellComponent: buying, dragging the row's file reference, and the developer menu.

#include "screens/CellComponent.h"

#include "content/API_Adaptor.h"
#include "content/ServiceReply.h"
#include "editor/MessageWindow.h"
#include "editor/PaintHelpers.h"
#include "platform/BackgroundJobs.h"
#include "screens/ValueTreeTable.h"

namespace
{
    constexpr int textColour = 10006, panelColour = 10001, controlColour = 10020;
    constexpr int dragThreshold = 10, dragImageWidth = 200, dragImageHeight = 20;
    constexpr int deleteTimeoutMs = 5000;

    const juce::Identifier idId ("id"), nameId ("name"), titleId ("title"), packId ("pack"), ownedId ("owned"),
                           searchTypeId ("searchtype"), packsId ("packs");

    // A row without an "id" gives -1, and so does an empty tree, so callers need no validity check
    // before asking.
    int idOf (const juce::ValueTree& tree)
    {
        return (int) tree.getProperty (idId, -1);
    }
}

//==============================================================================
void CellComponent::buttonClicked (juce::Button*)
{
    if (! isPriceColumn() || owner == nullptr)
        return;

    const auto id = idOf (row);
    const auto parent = row.getParent();

    // Sent on a worker: the row is marked once the store has answered.
    const auto markOwned = [bought = row, safe = juce::Component::SafePointer<CellComponent> (this)] (bool ok) mutable
    {
        if (! ok)
            return;

        // A ValueTree is a handle on shared data, so this captured copy marks the very row that
        // was clicked, even if the cell has since been deleted or given another row. Only the
        // repaint needs the cell, which is why that is held by a SafePointer.
        bought.setProperty (ownedId, true, nullptr);
        if (auto* cell = safe.getComponent())
            cell->repaint();
    };

    // A parent with "searchtype" settles the kind of purchase alone: "presets" or "clips" buys,
    // and another value buys nothing even if the row has an id. Without that property the row is
    // bought as a clip, provided it has an id, so the -1 of idOf is not sent on that path.
    if (parent.hasProperty (searchTypeId))
    {
        const auto kind = parent[searchTypeId].toString();

        if (kind == "presets")
            owner->purchasePreset (id, markOwned);
        else if (kind == "clips")
            owner->purchaseClip (id, markOwned);
    }
    else if (row.hasProperty (idId))
    {
        owner->purchaseClip (id, markOwned);
    }
}

//==============================================================================
void CellComponent::mouseDown (const juce::MouseEvent& e)
{
    if (owner != nullptr)
        owner->setFocusedItem (row, false);

    if (e.mods.isRightButtonDown() && sharedData->isDeveloperAccount())
        showDeveloperMenu();
}

void CellComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    if (owner != nullptr)
        owner->setFocusedItem (row, true);
}

void CellComponent::mouseDrag (const juce::MouseEvent& e)
{
    // JUCE calls mouseDrag repeatedly during one gesture, so a drag already running in the table
    // or in this cell must stop here, or each further movement would start another. A movement of
    // 9 pixels still counts as a click; 10 starts the drag.
    if ((owner != nullptr && owner->isDragAndDropActive()) || e.getDistanceFromDragStart() < dragThreshold)
        return;

    if (isDragAndDropActive())
        return;

    auto title = row[titleId].toString();
    if (title.isEmpty())
        title = row[nameId].toString();

    // The description is what a drop target receives. The local path wins over the download link,
    // and that over the preview link; a row with none of them is dragged with an empty
    // description.
    auto description = row["path"].toString();
    if (description.isEmpty())
        description = row["download_link"].toString();
    if (description.isEmpty())
        description = row["preview_link"].toString();

    juce::Image image (juce::Image::RGB, dragImageWidth, dragImageHeight, true);
    {
        // The inner scope ends the Graphics object before the image is handed on, so that drawing
        // is finished by then.
        juce::Graphics g (image);
        const juce::Rectangle<int> area (0, 0, dragImageWidth, dragImageHeight);
        drawRoundedBox (g, area.toFloat(), findSkinColour (*this, panelColour));
        g.setColour (findSkinColour (*this, textColour));
        g.drawText (title, area.reduced (4), juce::Justification::left, true);
        g.setColour (findSkinColour (*this, controlColour));
        g.drawRect (area, 1);
    }

    // The null offset centres the picture under the mouse, and passing the event's source ties the
    // drag to the pointer that began it, which matters with several touches.
    startDragging (description, this, juce::ScaledImage (image, 1.0), true, nullptr, &e.source);
}

//==============================================================================
juce::URL CellComponent::packListRequest()
{
    return API_Adaptor::endpoint ("presets/list_packs/").withParameter ("product", MySharedData::getProductShortName());
}

API_Adaptor::Result CellComponent::fetchPackList (const juce::URL& request)
{
    // Runs on the worker of showDeveloperMenu, which has no cell to give it, so it works from the
    // request alone.
    return ValueTreeTable::fetchJson (request);
}

CellComponent::DeveloperMenu CellComponent::buildDeveloperMenu (const API_Adaptor::Result& packList) const
{
    // The row's "pack" is compared with pack names, not ids, to tick the pack it is in.
    const auto current = row[packId].toString();

    DeveloperMenu result;
    juce::PopupMenu packs;
    auto itemId = firstPackItemId;

    // Pack items are numbered by the menu itself: a pack's id can be any number.
    for (const auto& pack : packList.tree.getChildWithName (packsId))
    {
        const auto name = pack[nameId].toString();
        // Remembers which pack stands behind an item. With three packs the items take
        // firstPackItemId up to firstPackItemId + 2, and the property lines below go on from + 3
        // without an entry here.
        result.packIds[itemId] = (int) pack[idId];
        packs.addItem (itemId++, name, true, name == current);
    }

    result.menu.addSubMenu ("Packs", packs, true);
    result.menu.addItem (deleteItemId, "Delete");

    // A row emptied by deleteFromStore has no properties to list.
    if (row.isValid())
    {
        result.menu.addSeparator();
        for (int i = 0; i < row.getNumProperties(); ++i)
        {
            const auto key = row.getPropertyName (i);
            result.menu.addItem (itemId++, key.toString() + ": " + row[key].toString());
        }
    }

    return result;
}

void CellComponent::showDeveloperMenu()
{
    // The store's pack list is asked for on a worker; the menu opens once it is in.
    BackgroundJobs::add ([request = packListRequest(), safe = juce::Component::SafePointer<CellComponent> (this)]
    {
        // The request was built on the message thread and copied in. The cell may vanish during
        // the fetch, so its pointer is looked at again only inside callAsync, back on the message
        // thread.
        const auto packList = fetchPackList (request);
        juce::MessageManager::callAsync ([safe, packList]
        {
            if (auto* cell = safe.getComponent())
                cell->openDeveloperMenu (packList);
        });
    });
}

void CellComponent::openDeveloperMenu (const API_Adaptor::Result& packList)
{
    auto built = buildDeveloperMenu (packList);

    // The call returns while the menu is still open, so the id map is moved into the callback
    // instead of staying in the local that ends here.
    built.menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                              [safe = juce::Component::SafePointer<CellComponent> (this),
                               packIds = std::move (built.packIds)] (int result)
                              {
                                  if (auto* cell = safe.getComponent())
                                      menuItemChosen (result, cell, packIds);
                              });
}

void CellComponent::menuItemChosen (int result, CellComponent* cell, const std::map<int, int>& packIds)
{
    if (cell == nullptr)
        return;

    if (result == deleteItemId)
    {
        cell->deleteFromStore();
        return;
    }

    // A property line has no entry in the map, so choosing one changes nothing.
    const auto pack = packIds.find (result);
    if (pack != packIds.end() && cell->owner != nullptr)
        cell->owner->getWebClient().addPresetToPack (idOf (cell->row), pack->second);
}

void CellComponent::deleteFromStore()
{
    const auto url = API_Adaptor::endpoint ("presets/delete/")
                         .withParameter ("id", row[idId].toString())
                         .withParameter ("preset_name", row[nameId].toString())
                         .withParameter ("email", sharedData->getUserEmail());

    // Sent on a worker; the answer comes back to the message thread.
    BackgroundJobs::add ([url, safe = juce::Component::SafePointer<CellComponent> (this),
                          deletedId = row[idId].toString(), deletedName = row[nameId].toString()]
    {
        // Blocks the worker until the answer is in or the timeout ends it. The id and name were
        // copied beforehand, because the cell must not be read on this thread.
        const auto text = API_Adaptor::postAndRead (url, deleteTimeoutMs);
        juce::MessageManager::callAsync ([safe, text, deletedId, deletedName]
        {
            const auto reply = ServiceReply::read (text, "response");

            // The row goes only when the store confirms the deletion.
            if (! reply.succeeded())
            {
                showMessageWindow (reply.error.isNotEmpty() ? reply.error : juce::String ("Delete Failed!"));
                return;
            }

            // A cell the table has given another row by now keeps it.
            auto* cell = safe.getComponent();
            // Both id and name must still match those sent, or the cell would lose a row that was
            // not deleted.
            if (cell != nullptr && cell->row[idId].toString() == deletedId && cell->row[nameId].toString() == deletedName)
            {
                // Puts an empty handle into the cell; assigning to a ValueTree does not take the
                // node out of its parent.
                cell->row = juce::ValueTree();
                cell->repaint();
            }
        });
    });
}
