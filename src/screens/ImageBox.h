#pragma once

#include "content/API_Adaptor.h"
#include "core/MySharedData.h"
#include "editor/ColorShiftingComponent.h"

/** A picture named by a web address that the address policy allows: taken
    from the download cache, or downloaded into it by the box's own web
    client. Any other text (a local path, another scheme) shows no picture
    and reads nothing. While its download waits for the client's worker it
    draws animated dots. Clicks go through to the parent. Message thread only. */
class ImageBox : public ColorShiftingComponent,
                 public juce::ChangeListener
{
public:
    ImageBox();
    ~ImageBox() override;

    /** Shows the picture the text names; the same text again does nothing. */
    void setImageUrl (const juce::String& text);
    const juce::String& getImageUrl() const noexcept { return imageUrl; }

    const juce::Image& getImage() const noexcept        { return image; }
    const juce::Image& getDisplayImage() const noexcept { return displayImage; }
    API_Adaptor& getClient() noexcept                   { return adaptor; }

    /** The loading dots for a time of day's milliseconds part: "..", "..." or "....". */
    static juce::String loadingDots (int milliseconds);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::SharedResourcePointer<MySharedData> sharedData;
    API_Adaptor adaptor;
    juce::Image image { blankPicture() };
    juce::Image displayImage;
    juce::String imageUrl;

    // The file the download of the current web address lands in: only that
    // download may set the picture, so a late one for an earlier address
    // never replaces the picture asked for since.
    juce::File awaitedDownload;

    /** The picture of a box that was given none: transparent, shared by
        every box and never drawn or rescaled (it would show nothing). */
    static const juce::Image& blankPicture();
    bool showsBlank() const noexcept { return image == blankPicture(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageBox)
};
