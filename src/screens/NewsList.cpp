#include "screens/NewsList.h"

#include "content/LibraryManager.h"
#include "editor/MessageWindow.h"
#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"
#include "platform/UrlPolicy.h"

namespace
{
    constexpr float pitchDivisor = 2.5f;
    constexpr int entryGap = 2, scrollBarRoom = 14, bottomRoom = 4;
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

void NewsList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (client.getNumResults() > 9)
        client.purgeOldResults();

    const API_Adaptor::ResultList replies (client.results);
    const auto news = API_Adaptor::endpoint (newsEndpoint).toString (false);

    for (int i = 0; i < replies.size(); ++i)
    {
        const auto reply = API_Adaptor::getResultAt (replies, i);
        if (reply.url.toString (false) != news)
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

    for (const auto& child : reply)
        addAndMakeVisible (entries.add (new NewsItem (child)));

    resized();
}

void NewsList::paint (juce::Graphics& g)
{
    g.fillAll (findSkinColour (*this, SkinPalette::backgroundColourId));
}

void NewsList::resized()
{
    if (entries.isEmpty())
        return;

    const auto w = getWidth();
    const auto pitch = (float) w / pitchDivisor;
    const auto entryHeight = (int) (pitch - (float) entryGap);

    for (int i = 0; i < entries.size(); ++i)
        entries[i]->setBounds (entryGap, (int) ((float) i * pitch + (float) entryGap), w - scrollBarRoom, entryHeight);

    // The page grows to hold every entry; it never shrinks.
    const auto needed = entries.getLast()->getBottom() + bottomRoom;
    if (getHeight() < needed)
        setSize (w, needed);
}

//==============================================================================
NewsList::NewsItem::NewsItem (juce::ValueTree e)
    : entry (std::move (e))
{
    addAndMakeVisible (picture);
    if (entry.hasProperty ("news_image"))
        picture.setImageUrl (entry["news_image"].toString());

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
