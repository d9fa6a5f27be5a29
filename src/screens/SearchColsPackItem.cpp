/*
 * Draws a pack card from the properties of its tree entry and turns button clicks and dropped
 * pictures into requests on the shared web client. Artwork takes two steps: loadImage asks for the
 * download and resets the artwork fields, then a later paint runs lookForArtwork, which finds the
 * file on disk, decodes it and keeps the picture. The flags artworkUnavailable and artworkAsked
 * stop repeated paints from looking or asking over and over. A link taken from the entry passes
 * the URL policy before it is fetched.
 */
#include "screens/SearchColsPackItem.h"

#include "content/API_Adaptor.h"
#include "content/LibraryManager.h"
#include "editor/MessageWindow.h"
#include "editor/PaintHelpers.h"
#include "editor/StyleSheet.h"
#include "platform/UrlPolicy.h"
#include "screens/ScreenReplies.h"

#include <cmath>

namespace
{
    const juce::Identifier nameId ("name"), packNameId ("pack_name"), imageLinkId ("image_link"),
                           artworkLinkId ("artwork_link"), priceId ("price"), presetCountId ("preset_count"),
                           presetsId ("presets"), idId ("id"), producerId ("producer"),
                           installerLinkId ("installer_link_win");

    // Ids to be looked up with findSkinColour, not colour values.
    constexpr int panelColour = 10001, textColour = 10006, controlColour = 10020, deepBackgroundColour = 10034;
    const juce::Colour gold (0xffffd700), green (0xff008000);

    // Scales the brightness and caps it at 1: 0.9 times 1.25 would be 1.125 and becomes 1.0.
    juce::Colour brighter (juce::Colour c, float factor)
    {
        return c.withBrightness (juce::jmin (1.0f, c.getBrightness() * factor));
    }

    /** A dropped picture is taken only when it is a PNG or JPEG file (by its
        name and by its content) that decodes. */
    bool isUploadablePicture (const juce::File& file)
    {
        const auto extension = file.getFileExtension().toLowerCase();
        if (extension != ".png" && extension != ".jpg" && extension != ".jpeg")
            return false;

        juce::FileInputStream in (file);
        if (! in.openedOk())
            return false;

        juce::PNGImageFormat png;
        juce::JPEGImageFormat jpeg;
        const auto isPng = png.canUnderstand (in);
        // The PNG test has read the first bytes, so the stream goes back to the start; the JPEG
        // test would otherwise miss its signature.
        in.setPosition (0);
        const auto isJpeg = ! isPng && jpeg.canUnderstand (in);

        // Decoding comes last, only for a file whose signature matched, and refuses one whose data
        // does not decode to a picture.
        return (isPng || isJpeg) && ScreenReplies::loadPicture (file).isValid();
    }
}

// Members are initialised in declaration order: sharedData, then client, which points into its
// library manager, then purchase, which is built on *client. Keep that order in the class.
SearchCols::PackColumn::PackItem::PackItem (const juce::ValueTree& entry)
    : pack (entry),
      client (&sharedData->getLibraryManager()->webClient),
      purchase (*client)
{
    // One row per button: icon indices for the normal, hover and toggled-on states (-1 for none),
    // a colour (transparent for none), whether its sides are drawn joined to its neighbours, and
    // the tooltip.
    struct Setup { juce::DrawableButton* button; int normal, over, on; juce::Colour colour; bool connected; const char* tip; };

    const Setup setups[] = {
        { &viewButton, SkinIcons::list, -1, SkinIcons::listGold, gold, true, "Explore" },
        { &buyButton, SkinIcons::padlock, SkinIcons::dollar, SkinIcons::padlock, green, true, "Unlock" },
        { &downloadButton, SkinIcons::download, -1, -1, {}, false, "Download" } };

    // The buttons keep copies of the skin's own icons (a card is made for
    // every pack of every search, so no copy is made on the way).
    auto* skin = StyleSheet::getDefault();
    // Stands in for the icons when there is no skin, as a DrawableButton needs a normal picture.
    // It must live until the loop below ends, because the lambda hands out its address.
    const juce::DrawablePath noIcon;
    const auto icon = [&] (int index) -> const juce::Drawable*
    {
        if (index < 0)
            return nullptr;

        return skin != nullptr ? &skin->getIcon (index) : &noIcon;
    };

    for (const auto& s : setups)
    {
        s.button->setImages (icon (s.normal), icon (s.over), nullptr, nullptr, icon (s.on));

        // A default-made colour is transparent, so the download button keeps its standard colours.
        if (! s.colour.isTransparent())
        {
            s.button->setColour (juce::TextButton::buttonColourId, s.colour);
            s.button->setColour (controlColour, s.colour);
        }

        if (s.connected)
            s.button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

        s.button->setTooltip (s.tip);
        addAndMakeVisible (*s.button);
    }

    viewButton.onClick = [this] { explore(); };
    buyButton.onClick = [this] { buy(); };
    downloadButton.onClick = [this] { downloadInstaller(); };

    loadImage();
}

SearchCols::PackColumn::PackItem::~PackItem() = default;

// The new entry must bear the old one's name: resized hides the buttons of a pseudo-pack, and
// nothing here shows the view and buy buttons again.
void SearchCols::PackColumn::PackItem::showPack (const juce::ValueTree& newPack)
{
    pack = newPack;
    selected = false;
    // loadImage leaves the decoded picture alone, so it is dropped here; otherwise the former
    // entry's artwork would stay until the new one is decoded.
    image = {};
    loadImage();
}

//==============================================================================
juce::String SearchCols::PackColumn::PackItem::getDisplayName() const
{
    const auto name = pack[nameId].toString();
    return name.isNotEmpty() ? name : pack[packNameId].toString();
}

bool SearchCols::PackColumn::PackItem::isPseudoPack() const
{
    // Looks at "name" alone, without the fallback of getDisplayName: an entry with only a
    // "pack_name" of "All" keeps its buttons.
    const auto name = pack[nameId].toString();
    return name == "All" || name == "User";
}

juce::String SearchCols::PackColumn::PackItem::priceText (const juce::var& price)
{
    // An entry without the price property gives a void value and counts as free.
    if (price.isVoid())
        return "FREE";

    // A number, or a number's text; anything else, a negative or a
    // non-finite price, and one too large to count in cents, shows nothing.
    double amount = 0.0;
    if (price.isInt() || price.isInt64() || price.isDouble())
    {
        amount = (double) price;
    }
    else
    {
        const auto text = price.toString().trim();
        // Text may hold digits and at most one dot, so "-5", "1e3", "1,50" and "1.2.3" show
        // nothing. With no dot both searches give -1 and agree. A boolean ends here too, as it is
        // not a string.
        if (! price.isString() || text.isEmpty() || ! text.containsOnly ("0123456789.") || text.indexOfChar ('.') != text.lastIndexOfChar ('.'))
            return {};
        amount = text.getDoubleValue();
    }

    // Just under the largest 64-bit integer (about 9.22e18), so that llround below cannot
    // overflow.
    constexpr double maxCents = 9.0e18;
    if (! std::isfinite (amount) || amount < 0.0 || amount * 100.0 >= maxCents)
        return {};

    // Rounding to whole cents first absorbs binary fractions, so 19.99 gives 1999, and makes 0.004
    // a price of 0 cents, shown as "FREE".
    const auto cents = std::llround (amount * 100.0);
    if (cents == 0)
        return "FREE";

    const auto whole = "$" + juce::String (cents / 100);
    // Cents appear only when there are some, padded to two digits: 1200 gives "$12", 1205 gives
    // "$12.05".
    return cents % 100 == 0 ? whole : whole + "." + juce::String (cents % 100).paddedLeft ('0', 2);
}

//==============================================================================
void SearchCols::PackColumn::PackItem::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Three buttons a sixth of the width, with four equal gaps: a width of 120 gives buttons of 20
    // and gaps of 15, at x 15, 50 and 85.
    const auto c = w / 6;
    const auto g = (w - 3 * c) / 4;
    // Measured from the middle of a square as wide as the card. At width 120, y is 96 both times:
    // inside a square card, but below the edge of one 60 high, so the buttons show only on the
    // selected card.
    const auto y = h / 2 + w / 2 - c - 4;

    viewButton.setBounds (g, y, c, c);
    downloadButton.setBounds (2 * g + c, y, c, c);
    buyButton.setBounds (3 * g + 2 * c, y, c, c);

    if (isPseudoPack())
        for (auto* b : { &viewButton, &buyButton, &downloadButton })
            b->setVisible (false);
}

void SearchCols::PackColumn::PackItem::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    auto background = findSkinColour (*this, panelColour);
    // Selection wins over hover. The hover test includes child components, so the card stays lit
    // while the pointer is on one of its buttons.
    if (selected)
        background = brighter (background, 1.25f);
    else if (! isMouseOverOrDragging (true))
        background = background.withMultipliedBrightness (0.66f);
    g.fillAll (background);

    // An empty imageFile means that no artwork has been found since the last loadImage.
    if (imageFile == juce::File() && ! artworkUnavailable)
        lookForArtwork();

    // The picture's box is a square as wide as the card, centred vertically: at 120 by 60 it
    // starts at y -30 and the card shows its middle band. Smaller pictures are not enlarged.
    if (image.isValid())
        g.drawImageWithin (image, 0, -((w - h) / 2), w, w,
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);

    const auto name = getDisplayName();
    if (name == "All")
    {
        const auto deep = findSkinColour (*this, deepBackgroundColour);
        g.setGradientFill (juce::ColourGradient (deep.withAlpha ((juce::uint8) 204), 0.52f * (float) w, 0.52f * (float) h,
                                                 deep.withAlpha ((juce::uint8) 115), 0.85f * (float) w, 0.85f * (float) h, true));
        g.fillAll();
    }

    g.setColour (findSkinColour (*this, textColour));
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawFittedText (name, getLocalBounds(), juce::Justification::centred, 1);

    if (! isPseudoPack())
    {
        // Mirrors the button row: 4 on a square card, but -26 on one of 120 by 60, so count and
        // price are out of sight unless the card is selected.
        const auto t = h / 2 - w / 2 + 4;
        auto count = (int) pack.getProperty (presetCountId, 0);
        // A count that is absent or 0 is replaced by the number of children under "presets", which
        // is 0 when there is no such child.
        if (count == 0)
            count = pack.getChildWithName (presetsId).getNumChildren();

        // The row is as high as its font, so that the texts are never clipped.
        g.setFont (juce::Font (14.0f));
        const auto rowHeight = juce::roundToInt (g.getCurrentFont().getHeight());
        g.drawText (juce::String (count) + " presets", 4, t, w / 2, rowHeight, juce::Justification::left, true);
        g.setColour (legibleOn (green, background));
        g.drawText (priceText (pack[priceId]), w / 2, t, w / 2 - 8, rowHeight, juce::Justification::right, true);
    }

    // Decided at every paint, so that the button follows the entry showPack last put in place.
    downloadButton.setVisible (pack.hasProperty (installerLinkId) && ! isPseudoPack());

    paintControlBackground (g, *this);
    paintPanelBackground (g, *this);

    if (selected)
    {
        g.setColour (findSkinColour (*this, textColour).withAlpha (0.33f));
        g.drawRect (getLocalBounds().reduced (1), 2);
    }
}

//==============================================================================
juce::URL SearchCols::PackColumn::PackItem::artworkUrl() const
{
    auto link = pack[imageLinkId].toString();
    if (link.isEmpty())
        link = pack[artworkLinkId].toString();

    // No link and a refused link both give an empty URL, which lookForArtwork treats as no
    // artwork.
    if (link.isEmpty() || ! UrlPolicy::isAllowedServiceAddress (link))
        return {};

    return UrlPolicy::toUrl (link);
}

void SearchCols::PackColumn::PackItem::loadImage()
{
    // Only the download is asked for here; the look-up runs at paint time.
    const auto link = pack[imageLinkId].toString();
    // Only "image_link" is fetched ahead; when an entry has just "artwork_link", lookForArtwork
    // asks for it at paint time.
    if (link.isNotEmpty() && UrlPolicy::isAllowedServiceAddress (link))
    {
        const auto url = UrlPolicy::toUrl (link);
        const auto file = API_Adaptor::getLocalFileFor (url);
        if (file != juce::File() && ! file.existsAsFile())
            client->downloadFile (url);
    }

    // Resets what paint reads, so it must run on the message thread. The old picture stays in
    // place until another is decoded.
    const auto forget = [] (PackItem& item)
    {
        item.imageFile = juce::File();
        item.artworkUnavailable = false;
        item.artworkAsked = false;
        item.repaint();
    };

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        forget (*this);
        return;
    }

    // The card may be deleted before the message is handled; the SafePointer is then null and
    // nothing is done.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PackItem> (this), forget]
    {
        if (auto* item = safe.getComponent())
            forget (*item);
    });
}

void SearchCols::PackColumn::PackItem::lookForArtwork()
{
    const auto url = artworkUrl();
    const auto file = url.isEmpty() ? juce::File() : API_Adaptor::getLocalFileFor (url);

    if (file == juce::File())
    {
        // No artwork, or an address we never fetch: nothing to look for.
        artworkUnavailable = true;
        return;
    }

    // Neither imageFile nor artworkUnavailable is set while the file is absent, so each later
    // paint looks at the disk again and picks the file up once it has arrived.
    if (! file.existsAsFile())
    {
        // Asked for once until loadImage: a download that fails must not be
        // asked for again at every repaint that its own failure brings.
        if (! artworkAsked)
            client->downloadFile (url);

        artworkAsked = true;
        return;
    }

    const auto extension = file.getFileExtension().toLowerCase();
    if (extension != ".png" && extension != ".jpg" && extension != ".jpeg" && extension != ".gif")
        return;

    // Set before the decoding result is known: a filled imageFile stops paint from trying a broken
    // file again at each repaint.
    imageFile = file;
    image = ScreenReplies::loadPicture (file);

    if (image.isValid())
    {
        // Fading needs an alpha channel, which a JPEG lacks, hence the conversion first. At half
        // strength the card's background shows through.
        image = image.convertedToFormat (juce::Image::ARGB);
        image.multiplyAllAlphas (0.5f);
    }
    else
    {
        // A broken download: gone, so that the next loadImage fetches it again.
        // getLocalFileFor only names files inside the downloads folder.
        imageFile.deleteFile();
    }
}

//==============================================================================
void SearchCols::PackColumn::PackItem::explore()
{
    const auto id = (int) pack[idId];

    // "producer" is tested first because an audio pack may carry "id" as well. An entry with
    // neither asks for nothing.
    if (pack.hasProperty (producerId))
        client->searchAudioInPack (id, 1);
    else if (pack.hasProperty (idId))
        client->requestPresetsOfPack (id);
}

void SearchCols::PackColumn::PackItem::buy()
{
    // Runs on the card's own worker, whose state isBuying reports. A missing "id" is passed as 0.
    purchase.start (API_Adaptor::PurchaseKind::pack, (int) pack[idId], nullptr);
}

void SearchCols::PackColumn::PackItem::downloadInstaller()
{
    // A link outside the policy, or one that is no address, is refused and
    // the user told; a failed download is told by the library.
    const auto link = pack[installerLinkId].toString();
    const auto url = UrlPolicy::isAllowedServiceAddress (link) ? UrlPolicy::toUrl (link) : juce::URL();

    if (url.isEmpty())
        showMessageWindow ("Cannot open this link");
    else
        client->downloadFile (url);
}

//==============================================================================
bool SearchCols::PackColumn::PackItem::isInterestedInFileDrag (const juce::StringArray&)
{
    return sharedData->isDeveloperAccount();
}

void SearchCols::PackColumn::PackItem::filesDropped (const juce::StringArray& files, int, int)
{
    // The account is tested again, as the answer given during the drag may no longer hold. Only
    // the first file is used, and its path must be absolute because juce::File does not accept
    // relative ones.
    if (! sharedData->isDeveloperAccount() || files.isEmpty() || ! juce::File::isAbsolutePath (files[0]))
        return;

    const juce::File picture (files[0]);
    if (! isUploadablePicture (picture))
        return;

    // The same test as in explore: "producer" selects the audio clip endpoint and, after the
    // upload is queued, the matching request for the pack's details.
    const auto audio = pack.hasProperty (producerId);
    const auto id = (int) pack[idId];

    client->enqueue (API_Adaptor::endpoint (audio ? "clips/pack/update/" : "presets/pack/update/")
                         .withParameter ("id", juce::String (id))
                         .withFileToUpload ("pack_image", picture, "image"),
                     API_Adaptor::formPostKind, {});

    if (audio)
        client->requestPackInfoById (id);
    else
        client->requestPackById (id);
}
