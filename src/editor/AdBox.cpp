#include "editor/AdBox.h"

#include "content/ServiceReply.h"
#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"
#include "platform/BackgroundJobs.h"
#include "platform/UrlPolicy.h"
#include "screens/ScreenReplies.h"

namespace
{
    constexpr float boxHueOffset = 0.07f, boxSaturation = 1.2f;
    constexpr int closeWidth = 60, linkWidth = 100, buttonHeight = 25, buttonRowFromBottom = 30, rowInsetFromRight = 100;
    constexpr int stripInset = 2, stripFromBottom = 32, stripHeight = 30;
    constexpr int captionLeft = 8, captionFromBottom = 29;
    constexpr float linkFontHeight = 15.0f;
    constexpr juce::uint8 stripAlpha = 0x80;

    juce::Array<AdBox*>& liveBoxes()
    {
        static juce::Array<AdBox*> boxes;
        return boxes;
    }
}

std::function<float()> AdBox::chanceSource = [] { return juce::Random::getSystemRandom().nextFloat(); };

AdBox::AdBox (juce::Component& e)
    : launcher (std::make_unique<ExternalLauncher>()),
      editor (&e)
{
    liveBoxes().add (this);
    e.addComponentListener (this);
    setShiftAmounts (boxHueOffset, boxSaturation);
    setVisible (false);

    addAndMakeVisible (closeButton);
    closeButton.setButtonText ("Close");
    closeButton.addListener (this);

    // Asked in the background: the reply, or its failure, is taken up by the timer.
    adaptor.request (API_Adaptor::advertAddress(), false);
    startTimer (pollMs);
}

AdBox::~AdBox()
{
    stopTimer();
    if (editor != nullptr)
        editor->removeComponentListener (this);
    closeButton.removeListener (this);
    liveBoxes().removeFirstMatchingValue (this);
}

void AdBox::componentBeingDeleted (juce::Component& c)
{
    // Its client and shared data go with it here, on the editor's thread,
    // rather than later on whichever thread shuts the module down.
    if (&c == editor.getComponent())
        delete this;
}

juce::Array<AdBox*> AdBox::getLiveBoxes()
{
    return liveBoxes();
}

//==============================================================================
bool AdBox::isClientIdle() const
{
    return adaptor.requests.isEmpty() && ! adaptor.isThreadRunning() && ! adaptor.isDownloading();
}

void AdBox::timerCallback()
{
    if (decoding)
        return;

    if (! decided)
    {
        // Idle first: a client found idle has stored whatever reply it got.
        const auto idle = isClientIdle();
        const auto result = adaptor.getResult (API_Adaptor::advertAddress());
        if (! result.url.isEmpty())
            takeReply (ServiceReply::read (result.text, "response").tree);
        else if (idle)
            takeReply (juce::ValueTree ("response"));
        return;
    }

    if (shown)
    {
        stopTimer();
        return;
    }

    // A box that does not show has no more to do once its client is done.
    if (isClientIdle())
        delete this;
}

void AdBox::takeReply (const juce::ValueTree& reply)
{
    decided = true;
    adaptor.queueAdvertImage (reply);

    const auto image = API_Adaptor::getAdvertImageAddress (reply);
    if (image.isEmpty() || ! adaptor.isCachedLocally (image))
        return;

    // Drawn before anything is decoded: most openings show no advert.
    if (chanceSource() <= showAbove)
        return;

    downloadLink = makeLink ("Download", reply["download_link"].toString());
    readMoreLink = makeLink ("Read More", reply["view_link"].toString());
    if (reply.hasProperty ("headline"))
        headline = reply["headline"].toString();

    decodeImage (API_Adaptor::getLocalFileFor (image));
}

void AdBox::decodeImage (const juce::File& file)
{
    // A small file may declare a picture far too large to allocate, and even
    // a fair one takes a while to decode: never on the message thread.
    decided = false;
    decoding = true;
    BackgroundJobs::add ([file, safe = SafePointer<AdBox> (this)]
    {
        const auto image = ScreenReplies::loadPicture (file);
        juce::MessageManager::callAsync ([safe, image]
        {
            if (auto* box = safe.getComponent())
                box->takeImage (image);
        });
    });
}

void AdBox::takeImage (const juce::Image& image)
{
    decoding = false;
    decided = true;
    adImage = image;

    if (adImage.isValid())
        showOverEditor();
}

std::unique_ptr<LauncherLink> AdBox::makeLink (const juce::String& label, const juce::String& address)
{
    // Only https pages: anything else in a reply could name a program or a local file.
    if (! UrlPolicy::isSecureWebPageAddress (address))
        return {};

    auto link = std::make_unique<LauncherLink> (label, UrlPolicy::toUrl (address), launcher);
    addAndMakeVisible (*link);
    link->setFont (juce::Font (linkFontHeight, juce::Font::bold), true, juce::Justification::centred);
    link->addListener (this);
    return link;
}

void AdBox::showOverEditor()
{
    if (editor == nullptr)
        return;

    // Marked shown once it is in the editor: only leaving the editor ends it.
    setAlwaysOnTop (true);
    setRepaintsOnMouseActivity (true);
    editor->addAndMakeVisible (this);
    shown = true;
    setBounds (editor->getLocalBounds());
    toFront (false);
}

void AdBox::parentHierarchyChanged()
{
    // A shown box goes with the editor it covers.
    if (shown && getParentComponent() == nullptr)
        juce::MessageManager::callAsync ([safe = SafePointer<AdBox> (this)]
                                         {
                                             delete safe.getComponent();
                                         });
}

//==============================================================================
void AdBox::buttonClicked (juce::Button* b)
{
    if (b != &closeButton)
        return;

    // The fade runs on a picture of the box, so the box can go at once.
    if (getParentComponent() != nullptr)
        juce::Desktop::getInstance().getAnimator().animateComponent (this, getBounds(), 0.0f, fadeMs, true, 1.0, 1.0);

    delete this;
}

void AdBox::resized()
{
    const auto w = getWidth(), h = getHeight();
    closeButton.setBounds (w - rowInsetFromRight, h - buttonRowFromBottom, closeWidth, buttonHeight);

    auto x = closeButton.getX();
    for (auto* link : { downloadLink.get(), readMoreLink.get() })
    {
        if (link == nullptr)
            continue;
        x -= linkWidth;
        link->setBounds (x, h - buttonRowFromBottom, linkWidth, buttonHeight);
    }

    repaint();
}

void AdBox::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setSize (parent->getWidth(), parent->getHeight());
}

void AdBox::paint (juce::Graphics& g)
{
    shiftColours();
    paintRaisedBox (g, *this);

    if (! adImage.isValid())
        return;

    const auto w = getWidth(), h = getHeight();
    g.drawImageWithin (adImage, 0, 0, w, h, juce::RectanglePlacement::centred);

    g.setColour (juce::Colours::black.withAlpha (stripAlpha));
    g.fillRect (stripInset, h - stripFromBottom, w - 2 * stripInset, stripHeight);

    if (headline.isNotEmpty())
    {
        g.setColour (findSkinColour (*this, SkinPalette::accentColourId));
        // Half the width, and never under the links.
        auto rowStart = closeButton.getX();
        for (auto* link : { downloadLink.get(), readMoreLink.get() })
            if (link != nullptr)
                rowStart = juce::jmin (rowStart, link->getX());

        const auto width = juce::jmin (w / 2, rowStart - 2 * captionLeft);
        g.drawFittedText (headline, captionLeft, h - captionFromBottom, width, buttonHeight,
                          juce::Justification::centredLeft, 1, 1.0f);
    }

    paintControlBackground (g, *this);
}
