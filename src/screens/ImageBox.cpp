/*
 * Shows one picture named by a web address, or animated dots while it is being fetched.
 * setImageUrl either loads the cached file at once or notes it in awaitedDownload and starts the
 * client, whose change message later brings changeListenerCallback to load that file. Both paths
 * end in resized, which derives displayImage from image, and paint draws only displayImage.
 */
#include "screens/ImageBox.h"

#include "editor/PaintHelpers.h"
#include "platform/UrlPolicy.h"
#include "screens/ScreenReplies.h"

namespace
{
    constexpr int panelColourId = 10001;
    constexpr int textColourId = 10006;
    constexpr int purgeFromReplies = 10;
}

const juce::Image& ImageBox::blankPicture()
{
    // Image's == compares the shared pixel data object, not the pixels, so showsBlank works only
    // because every box starts from this one static image.
    static const juce::Image blank (juce::Image::ARGB, 400, 80, true, juce::NativeImageType());
    return blank;
}

ImageBox::ImageBox()
{
    setInterceptsMouseClicks (false, false);
    adaptor.addChangeListener (this);
}

ImageBox::~ImageBox()
{
    adaptor.removeChangeListener (this);
}

void ImageBox::setImageUrl (const juce::String& text)
{
    if (text == imageUrl)
        return;

    imageUrl = text;
    awaitedDownload = juce::File();

    if (text.isEmpty())
    {
        image = {};
    }
    else if (UrlPolicy::isAllowedServiceAddress (text))
    {
        // Only from the download cache, after a download: a text from a reply
        // never names a file of this machine directly.
        const auto url = UrlPolicy::toUrl (text);
        const auto cached = url.isEmpty() ? juce::File() : API_Adaptor::getLocalFileFor (url);

        if (cached != juce::File() && cached.existsAsFile())
        {
            image = ScreenReplies::loadPicture (cached);
        }
        else
        {
            image = {};

            if (cached != juce::File())
            {
                awaitedDownload = cached;
                adaptor.signalThreadShouldExit();
                adaptor.downloadFile (url);
            }
        }
    }
    else
    {
        // A local path, another scheme or an address the policy refuses.
        image = {};
    }

    // Called by hand because the bounds have not changed: without it displayImage would still hold
    // the previous picture.
    resized();
    repaint();
}

void ImageBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &adaptor)
    {
        const auto replies = ScreenReplies::take (adaptor, purgeFromReplies);

        for (int i = 0; i < replies.size(); ++i)
        {
            const auto reply = API_Adaptor::getResultAt (replies, i);
            if (! ScreenReplies::isFinishedDownload (reply) || ! ScreenReplies::isPictureFile (reply.text))
                continue;

            // Taken off the client even when it is not the awaited file, so late downloads for
            // earlier addresses are dropped too.
            adaptor.removeResult (reply);

            if (awaitedDownload != juce::File() && juce::File (reply.text) == awaitedDownload)
                image = ScreenReplies::loadPicture (awaitedDownload);
        }
    }

    resized();
    repaint();
}

juce::String ImageBox::loadingDots (int milliseconds)
{
    // 0 to 333 ms gives two dots, 334 to 667 three and 668 to 999 four; the limit keeps other
    // values within these steps.
    return juce::String ("..") + juce::String::repeatedString (".", juce::jlimit (0, 999, milliseconds) / 334);
}

void ImageBox::resized()
{
    const auto w = getWidth(), h = getHeight();

    // Rescaling runs on the message thread, for every box a page makes:
    // the blank picture, which would come out as transparent as it went in,
    // is left alone.
    if (image.isValid() && ! showsBlank() && w > 0 && h > 0)
    {
        // Fits the picture's shorter side to the box's shorter side. A 200 x 400 picture in a 100
        // x 50 box gets 50 / 200 = 0.25 and becomes 50 x 100, which paint repeats across and cuts
        // off at the bottom.
        const auto scale = (double) juce::jmin (w, h) / (double) juce::jmin (image.getWidth(), image.getHeight());
        // Truncation could turn a one-pixel side into 0, hence the lower limit.
        displayImage = image.rescaled (juce::jmax (1, (int) (image.getWidth() * scale)),
                                       juce::jmax (1, (int) (image.getHeight() * scale)));
    }
    else
    {
        displayImage = {};
    }
}

void ImageBox::paint (juce::Graphics& g)
{
    g.fillAll (findSkinColour (*this, panelColourId));

    if (displayImage.isValid())
    {
        g.setTiledImageFill (displayImage, 0, 0, 1.0f);
        g.fillAll();
    }
    else if (adaptor.isThreadRunning())
    {
        const auto milliseconds = juce::Time::getCurrentTime().getMilliseconds();
        const auto n = milliseconds / 334;
        const auto text = findSkinColour (*this, textColourId);
        g.setColour (text.withBrightness (juce::jmin (1.0f, text.getBrightness() * (0.7f + (float) n * 0.2f / 3.0f))));
        g.setFont (juce::Font (20.0f));
        g.drawText (loadingDots (milliseconds),
                    juce::Rectangle<int> (0, 0, getWidth(), getHeight() * 2 / 3), juce::Justification::centred, true);
    }

    paintPanelBackground (g, *this);
}
