#pragma once

#include "screens/SearchColsPackColumn.h"

/** One pack card of the pack column: the pack's artwork, its name, the
    number of presets it holds and its price, with three buttons: view (list
    the pack's content), buy (purchase it from the user's balance) and
    download (fetch its installer, when it has one). The pseudo-packs "All"
    and "User" show only their name. A developer account can drop a PNG or
    JPEG picture on a card to upload it as the pack's artwork.

    Message thread, except loadImage, which may be called on any thread. */
class SearchCols::PackColumn::PackItem : public ColorShiftingComponent,
                                         public juce::FileDragAndDropTarget
{
public:
    explicit PackItem (const juce::ValueTree& pack);
    ~PackItem() override;

    /** Forgets the artwork file and asks for its download when it is not on
        disk; the next paint decodes it. Any thread: elsewhere than on the
        message thread the forgetting is posted there. */
    void loadImage();

    /** Shows another entry (of a pack of the same name, taken from new
        results): unselected, its artwork looked for anew. */
    void showPack (const juce::ValueTree& newPack);

    /** The view button: the pack's audio clips (page 1) or presets. */
    void explore();

    /** The buy button: purchases the pack, without the message thread waiting. */
    void buy();

    /** The download button: fetches the pack's installer into the downloads
        folder (nothing is opened or run). */
    void downloadInstaller();

    /** The name shown: "name", or "pack_name" when "name" is empty. */
    juce::String getDisplayName() const;

    /** "FREE" for a price of 0, else "$" and the price's whole part. */
    static juce::String priceText (const juce::var& price);

    /** True for the pseudo-packs "All" and "User", which offer no buttons. */
    bool isPseudoPack() const;

    const juce::Image& getImage() const noexcept  { return image; }
    const juce::File& getImageFile() const noexcept { return imageFile; }
    juce::DrawableButton& getViewButton() noexcept     { return viewButton; }
    juce::DrawableButton& getBuyButton() noexcept      { return buyButton; }
    juce::DrawableButton& getDownloadButton() noexcept { return downloadButton; }
    bool isBuying() const noexcept { return purchase.isBusy(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::ValueTree pack;
    juce::File imageFile;
    juce::Image image;
    juce::DrawableButton viewButton { "view", juce::DrawableButton::ImageFitted },
                         buyButton { "buy", juce::DrawableButton::ImageFitted },
                         downloadButton { "download", juce::DrawableButton::ImageFitted };
    API_Adaptor* client;
    bool selected = false;

private:
    PurchaseWorker purchase;

    // Set when the artwork's address cannot be fetched or named as a file of
    // ours: the paint-time look-up then stops until loadImage.
    bool artworkUnavailable = false;
    bool artworkAsked = false;

    void lookForArtwork();
    juce::URL artworkUrl() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackItem)
};
