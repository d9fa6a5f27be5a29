// ValueTreeTable: paging, dragging a row's file out, the JSON fetch and purchases.

#include "screens/ValueTreeTable.h"

#include "content/JsonToJuceReader.h"
#include "content/LibraryManager.h"

namespace
{
    // In milliseconds, unlike the drag threshold below, which is a distance in pixels.
    constexpr int fetchTimeoutMs = 5000;
    constexpr int dragThreshold = 10;
    constexpr double pageJumpFraction = 0.95;

    /** The first non-empty of the row's "path", "download_link" and "preview_link". */
    juce::String fileTextOf (const juce::ValueTree& row)
    {
        // The order is the preference: a row with both a path and a preview link gives its path.
        for (const auto* key : { "path", "download_link", "preview_link" })
        {
            const auto text = row[key].toString();
            if (text.isNotEmpty())
                return text;
        }

        return {};
    }
}

//==============================================================================
juce::Viewport* ValueTreeTable::getListViewport() const
{
    return listBox.getViewport();
}

// A list that fits its view has a range of 0 or less and never counts as being at the bottom. With
// content 1000 high and a view of 400 the range is 600, so position 600 is the bottom and 599 is
// not.
bool ValueTreeTable::isScrolledToBottom() const
{
    const auto* viewport = getListViewport();
    const auto* content = viewport != nullptr ? viewport->getViewedComponent() : nullptr;
    if (content == nullptr)
        return false;

    const auto range = content->getHeight() - viewport->getViewHeight();
    return range > 0 && viewport->getViewPositionY() / (double) range >= 1.0;
}

void ValueTreeTable::loadNextPage()
{
    auto& client = sharedData->getLibraryManager()->webClient;
    // While a search runs, nothing happens here, not even the jump below, so a burst of wheel
    // events cannot skip pages.
    if (client.isThreadRunning())
        return;

    auto& query = client.searchQuery;
    // On the last page no search starts, but the view is still moved.
    if (query.page < query.numPages)
    {
        ++query.page;
        client.runSearch (query);
    }

    if (auto* viewport = getListViewport())
    {
        if (const auto* content = viewport->getViewedComponent())
        {
            const auto range = content->getHeight() - viewport->getViewHeight();
            // Stopping short of the end makes isScrolledToBottom false again, so the next page
            // needs a fresh scroll: a range of 600 gives 570. The lower limit of 0 covers content
            // shorter than the view.
            const auto y = juce::jmax (0, juce::roundToInt (range * pageJumpFraction));
            viewport->setViewPosition (viewport->getViewPositionX(), y);
        }
    }
}

void ValueTreeTable::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    if (isScrolledToBottom())
        loadNextPage();
}

//==============================================================================
void ValueTreeTable::mouseDrag (const juce::MouseEvent& e)
{
    if (isScrolledToBottom())
    {
        loadNextPage();
        return;
    }

    if (isDragAndDropActive() || fileDragStarted || e.getDistanceFromDragStart() < dragThreshold)
        return;

    // Only a drag that began on a row: not on the header or a scroll bar.
    const auto down = listBox.getLocalPoint (e.eventComponent, e.getMouseDownPosition());
    if (auto* viewport = getListViewport())
    {
        const auto thickness = viewport->getScrollBarThickness();

        if (viewport->getHorizontalScrollBar().isVisible() && down.y >= listBox.getHeight() - thickness)
            return;

        if (viewport->getVerticalScrollBar().isVisible() && down.x >= listBox.getWidth() - thickness)
            return;
    }

    if (down.y <= listBox.getHeaderHeight())
        return;

    // With no row selected the index is -1, the child is an invalid tree and the text is empty,
    // which is not an absolute path, so no drag starts.
    const auto file = fileTextOf (tree.getChild (listBox.getSelectedRow (0)));
    if (! juce::URL::isProbablyAWebsiteURL (file) && juce::File::isAbsolutePath (file))
    {
        // Set before the drag begins, so that later mouseDrag calls return at the check above
        // instead of starting a second one.
        fileDragStarted = true;
        startExternalFileDrag (file);
    }
}

void ValueTreeTable::startExternalFileDrag (const juce::String& path)
{
    performExternalDragDropOfFiles ({ path }, false);
}

// The counterpart of mouseDrag: a web address becomes a drag inside the program, while a void
// result starts none and leaves local files to the external drag.
juce::var ValueTreeTable::getDragSourceDescription (const juce::SparseSet<int>& selectedRows)
{
    if (selectedRows.isEmpty())
        return {};

    const auto file = fileTextOf (tree.getChild (selectedRows[0]));
    return juce::URL::isProbablyAWebsiteURL (file) ? juce::var (file) : juce::var();
}

//==============================================================================
API_Adaptor::Result ValueTreeTable::fetchJson (const juce::URL& url)
{
    // Built in place: assigning a URL without post data trips JUCE's copy of it.
    API_Adaptor::Result result { API_Adaptor::postAndRead (url, fetchTimeoutMs), juce::ValueTree ("response"), 0, url };

    JsonToJuceReader reader;
    reader.parse (result.text, result.tree);

    // Stamped after reading and parsing; until then the result carries 0.
    result.timeMs = juce::Time::getMillisecondCounter();
    return result;
}

bool ValueTreeTable::purchasePreset (int presetId, PurchaseWorker::Done done)
{
    return purchase.start (API_Adaptor::PurchaseKind::preset, presetId, std::move (done));
}

bool ValueTreeTable::purchaseClip (int clipId, PurchaseWorker::Done done)
{
    // Refused at once: done is not called, and the false return is the sole answer.
    if (clipId == -1)
        return false;

    return purchase.start (API_Adaptor::PurchaseKind::clip, clipId, [this, clipId, done = std::move (done)] (bool bought)
    {
        // The store hears of a clip only once it is really bought.
        if (bought)
        {
            adaptor.notifyAssetPurchased (clipId);
            adaptor.requestAudioInfoById (clipId, false, false);
        }

        // Told of failures as well as successes, after the adaptor has been notified; the caller
        // may pass an empty function.
        if (done)
            done (bought);
    });
}
