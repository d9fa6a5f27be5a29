#pragma once

#include "content/API_Adaptor.h"
#include "core/MySharedData.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The profile picture of one account of the web service, chosen by user id,
    or a placeholder icon while it shows nobody. To show an account the box
    asks the service for the user's info, takes its picture link and shows
    the picture from the download cache, downloading it when missing. On the
    signed-in user's own picture a click offers to choose a new one: its
    centre square, shrunk to 80 x 80, is stored as "Profile Image.jpeg" in the
    settings folder and uploaded. Message thread only. */
class UserImageBox : public juce::Component,
                     public juce::ChangeListener,
                     public juce::ValueTree::Listener
{
public:
    UserImageBox();
    ~UserImageBox() override;

    /** Shows the account's picture (-1: nobody); the shown id again does nothing. */
    void setUserId (int id);
    int getUserId() const noexcept { return shownId; }

    /** Takes the chosen picture file: crops, shrinks, stores and uploads it.
        The empty file (a cancelled dialog) and files that hold no picture
        change nothing. */
    void uploadImage (const juce::File& chosen);

    /** Shows the stored profile picture file, when there is one. */
    void loadImage();

    /** Writes the shown picture into the profile picture file (JPEG); false
        when there is no picture or it could not be written. */
    bool saveImage();

    const juce::Image& getImage() const noexcept { return image; }
    const juce::File& getProfileFile() const noexcept { return profileFile; }
    API_Adaptor& getClient() noexcept { return adaptor; }
    juce::FileChooser* getFileChooser() const noexcept { return fileChooser.get(); }

    /** The side of the stored profile picture. */
    static constexpr int profileSide = 80;

    /** A picture link is asked for once for the account shown; while it is
        still not on disk it is asked for again only after this long. */
    static constexpr juce::uint32 pictureRetryMs = 60000;

    /** The picture's centre square, rescaled to profileSide by profileSide. */
    static juce::Image cropToProfile (const juce::Image& picture);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}

private:
    juce::SharedResourcePointer<MySharedData> sharedData;
    API_Adaptor adaptor;
    juce::Image image { juce::Image::ARGB, 200, 200, true };
    juce::File profileFile;
    int shownId = -1;
    std::unique_ptr<juce::FileChooser> fileChooser;

    // The picture file that the shown user's info named: only its download
    // may set the picture, so a late reply for someone shown before is ignored.
    juce::File awaitedPicture;

    // The picture link last taken from a reply and when: the user-info reply
    // stays stored and comes by again at every announcement of the client.
    juce::String handledPictureLink;
    juce::uint32 handledPictureAtMs = 0;

    void showUserInfo (const API_Adaptor::Result& reply);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserImageBox)
};
