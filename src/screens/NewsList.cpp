#include "screens/NewsList.h"

#include "content/LibraryManager.h"
#include "content/ReplyBounds.h"
#include "editor/MessageWindow.h"
#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"
#include "platform/UrlPolicy.h"
#include "screens/ScreenReplies.h"

#include <algorithm>

namespace
{
    constexpr float pitchDivisor = 2.5f;
    constexpr int entryGap = 2, scrollBarRoom = 14, bottomRoom = 4;
    constexpr int purgeFromReplies = 10;

    const juce::Identifier newsImageId ("news_image");
}

NewsList::NewsList()
{
    client.addChangeListener (this);
    client.request (API_Adaptor::endpoint (newsEndpoint).withParameter ("OS", "Windows"), false);
}

NewsList::~NewsList()
{
    client.removeChangeListener (this);
    removeAllChildren();
    entries.clear();
}

NewsList::NewsItem* NewsList::getEntry (int index) const
{
    return juce::isPositiveAndBelow (index, (int) entries.size()) ? entries[(size_t) index].get() : nullptr;
}

int NewsList::getNumBuiltEntries() const
{
    return (int) std::count_if (entries.begin(), entries.end(), [] (const auto& e) { return e != nullptr; });
}

void NewsList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto replies = ScreenReplies::take (client, purgeFromReplies);

    // The pictures of the entries made, each fetched once through this client.
    for (int i = 0; i < replies.size(); ++i)
        if (const auto reply = API_Adaptor::getResultAt (replies, i); ScreenReplies::isFinishedDownload (reply))
            pictureArrived (reply);

    for (int i = 0; i < replies.size(); ++i)
    {
        const auto reply = API_Adaptor::getResultAt (replies, i);
        if (! ScreenReplies::isReplyOf (reply, newsEndpoint))
            continue;

        // A reply is built once; a newer one replaces the entries.
        if (reply.timeMs != handledReplyTime)
        {
            handledReplyTime = reply.timeMs;
            rebuild (reply.tree);
        }

        return;
    }
}

void NewsList::rebuild (const juce::ValueTree& reply)
{
    removeAllChildren();
    entries.clear();
    news.clear();

    // Only as many news as the page keeps are read from the reply.
    const auto kept = ReplyBounds::copy (reply, ReplyBounds::newsEntries);
    for (const auto& child : kept.tree)
        news.push_back (child);

    entries.resize (news.size());

    if (reply.getNumChildren() > ReplyBounds::newsEntries)
        showMessageWindow (ReplyBounds::cutNotice ("news", ReplyBounds::newsEntries, reply.getNumChildren()));

    resized();
}

juce::Rectangle<int> NewsList::entryBounds (int index) const
{
    const auto w = getWidth();
    const auto pitch = (float) w / pitchDivisor;
    const auto entryHeight = (int) (pitch - (float) entryGap);
    return { entryGap, (int) ((float) index * pitch + (float) entryGap), w - scrollBarRoom, entryHeight };
}

void NewsList::resized()
{
    if (news.empty())
        return;

    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i] != nullptr)
            entries[i]->setBounds (entryBounds ((int) i));

    // The page grows to hold every entry; it never shrinks.
    const auto w = getWidth();
    const auto needed = entryBounds ((int) news.size() - 1).getBottom() + bottomRoom;
    if (getHeight() < needed)
        setSize (w, needed);

    buildEntriesNearTheView();
}

void NewsList::moved()
{
    // A viewport scrolls the page by moving it.
    buildEntriesNearTheView();
}

void NewsList::parentSizeChanged()
{
    buildEntriesNearTheView();
}

void NewsList::buildEntriesNearTheView()
{
    if (news.empty() || getWidth() <= 0)
        return;

    // The part of the page in view (all of it when it stands alone), and as
    // much again above and below, so that a scroll finds its entries made.
    auto view = getLocalBounds();
    if (auto* parent = getParentComponent())
        view = view.getIntersection (getLocalArea (parent, parent->getLocalBounds()));

    if (view.isEmpty())
        return;

    view = view.expanded (0, view.getHeight());

    for (size_t i = 0; i < news.size(); ++i)
    {
        const auto bounds = entryBounds ((int) i);
        if (entries[i] != nullptr || ! bounds.intersects (view))
            continue;

        entries[i] = std::make_unique<NewsItem> (news[i]);
        entries[i]->setBounds (bounds);
        addAndMakeVisible (*entries[i]);
        showPicture (*entries[i]);
    }
}

void NewsList::showPicture (NewsItem& item)
{
    const auto text = item.getEntry()[newsImageId].toString();
    if (text.isEmpty())
        return;

    // A picture on this machine shows at once; one of the service is fetched
    // by the page's client and shown when it arrives. The box itself reads
    // what its rules allow, and nothing else.
    const auto url = UrlPolicy::isAllowedServiceAddress (text) ? UrlPolicy::toUrl (text) : juce::URL();
    const auto cached = url.isEmpty() ? juce::File() : API_Adaptor::getLocalFileFor (url);

    // Entries that share a picture ask for it once: the arrival shows it in each.
    if (cached == juce::File() || cached.existsAsFile())
        item.getPicture().setImageUrl (text);
    else if (picturesAsked.insert (cached.getFullPathName()).second)
        client.downloadFile (url);
}

void NewsList::pictureArrived (const API_Adaptor::Result& download)
{
    client.removeResult (download);
    if (! juce::File::isAbsolutePath (download.text))
        return;

    const juce::File file (download.text);
    picturesAsked.erase (file.getFullPathName());

    for (auto& item : entries)
    {
        if (item == nullptr)
            continue;

        const auto text = item->getEntry()[newsImageId].toString();
        const auto url = UrlPolicy::toUrl (text);
        if (! url.isEmpty() && API_Adaptor::getLocalFileFor (url) == file && file.existsAsFile())
            item->getPicture().setImageUrl (text);
    }
}

void NewsList::paint (juce::Graphics& g)
{
    g.fillAll (findSkinColour (*this, SkinPalette::backgroundColourId));
}

//==============================================================================
NewsList::NewsItem::NewsItem (juce::ValueTree e)
    : entry (std::move (e))
{
    addAndMakeVisible (picture);

    actionButton.addListener (this);
    addChildComponent (actionButton);

    const auto action = entry["action"].toString();
    actionButton.setButtonText (action);
    actionButton.setVisible (action.isNotEmpty());
}

NewsList::NewsItem::~NewsItem()
{
    actionButton.removeListener (this);
}

void NewsList::NewsItem::buttonClicked (juce::Button*)
{
    const auto url = entry["action_url"].toString();

    const auto address = UrlPolicy::toUrl (url);

    // A package goes into the library; any other link opens in the browser,
    // started with the address as a plain argument (web pages only). A link
    // that is neither (a script, a local file, a name that is no text) is
    // refused, and the user told so.
    if (url.endsWith (".zip") && UrlPolicy::isAllowedServiceAddress (url) && ! address.isEmpty())
        sharedData->getLibraryManager()->downloadFile (address);
    else if (url.endsWith (".zip") || address.isEmpty() || ! launcher->openUrl (address))
        showMessageWindow ("Cannot open this link");
}

void NewsList::NewsItem::resized()
{
    const auto w = getWidth(), h = getHeight();
    constexpr int inset = 8, buttonWidth = 100, buttonHeight = 25, buttonRight = 110, buttonBottom = 30;

    picture.setBounds (inset, inset, h - 2 * inset, h - 2 * inset);
    actionButton.setBounds (w - buttonRight, h - buttonBottom, buttonWidth, buttonHeight);
}

void NewsList::NewsItem::paint (juce::Graphics& g)
{
    shiftColours();

    const auto w = getWidth(), h = getHeight();
    drawRoundedBox (g, getLocalBounds().toFloat(), findSkinColour (*this, SkinPalette::raisedColourId));

    const auto third = h / 3;
    const auto x0 = h + 8;
    const auto width = w - x0 - 16;
    constexpr float headlineHeight = 15.0f, bodyHeight = 12.5f;
    constexpr int maxBodyLines = 5;

    g.setColour (findSkinColour (*this, SkinPalette::textColourId));

    g.setFont (juce::Font (headlineHeight));
    g.drawText (entry["headline"].toString(), x0, 4, width, third - 4, juce::Justification::centredLeft, true);

    g.setFont (juce::Font (bodyHeight));
    // Wrapped at full width: a short body is never squeezed into one narrow line.
    g.drawFittedText (entry["body"].toString(), x0, third + 4, width, 2 * h / 3 - 8, juce::Justification::topLeft, maxBodyLines, 1.0f);
}
