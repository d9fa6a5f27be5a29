#pragma once

#include "content/API_Adaptor.h"
#include "core/MySharedData.h"
#include "editor/ColorShiftingComponent.h"
#include "editor/LauncherLink.h"
#include "platform/ExternalLauncher.h"

#include <functional>
#include <memory>

/** The advert that may cover the editor when it opens.

    Each editor opening makes one box, which asks the service for the current
    advert on its own web client, in the background: the editor never waits
    for the network. When the reply names an image that is already in the
    download cache, and on about one opening in twenty, the box covers the
    editor with the image, a dark caption strip with the headline, "Download"
    and "Read More" links and a "Close" button. An image not cached yet is
    downloaded for a later opening. The image is decoded only for a box that
    shows, on a worker, and only when its file declares at most 4096 pixels a
    side; a box whose image does not decode does not show.

    Links lead only to https:// pages and open through the external launcher
    (an argument list, never a shell). A box that does not show deletes itself
    once its client has nothing left to do (the image download included); a
    shown box goes at "Close". Either way no box outlives its editor: it goes
    while the editor is deleted, on the message thread. Message thread. */
class AdBox : public ColorShiftingComponent,
              public juce::Button::Listener,
              public juce::DeletedAtShutdown,
              private juce::ComponentListener,
              private juce::Timer
{
public:
    /** Asks for the advert; the box may cover `editor` once the reply is in. */
    explicit AdBox (juce::Component& editor);
    ~AdBox() override;

    /** The draw that decides whether a box shows: a float in [0, 1) from
        JUCE's process-wide generator. Tests replace it. */
    static std::function<float()> chanceSource;
    static constexpr float showAbove = 0.95f;

    /** Every box alive in the process. */
    static juce::Array<AdBox*> getLiveBoxes();

    /** True once the reply (or its failure) has been dealt with and the box
        has shown or will not. */
    bool hasDecided() const noexcept { return decided; }

    juce::TextButton closeButton;
    std::unique_ptr<LauncherLink> downloadLink, readMoreLink;
    juce::Image adImage;
    juce::String headline;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override;
    void parentHierarchyChanged() override;
    void buttonClicked (juce::Button*) override;

    static constexpr int pollMs = 100, fadeMs = 2500;

private:
    juce::SharedResourcePointer<MySharedData> sharedData;
    std::unique_ptr<ExternalLauncher> launcher;
    juce::Component::SafePointer<juce::Component> editor;
    bool decided = false, decoding = false, shown = false;
    API_Adaptor adaptor;

    void timerCallback() override;
    void componentBeingDeleted (juce::Component&) override;
    void takeReply (const juce::ValueTree& reply);
    void decodeImage (const juce::File& file);
    void takeImage (const juce::Image& image);
    void showOverEditor();
    bool isClientIdle() const;
    std::unique_ptr<LauncherLink> makeLink (const juce::String& label, const juce::String& address);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdBox)
};
