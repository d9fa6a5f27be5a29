/*
 * Shows an account's picture and lets the signed-in user replace their own. setUserId asks the
 * service for the account's info; the answer arrives in changeListenerCallback, where showUserInfo
 * takes the picture link, shows a cached copy if there is one and asks for the download, whose own
 * reply then sets the picture. shownId, awaitedPicture and handledPictureLink tie these steps
 * together, so replies for an account shown earlier do not change the picture. The upload path
 * runs from mouseDown through uploadImage and saveImage to the client's queue.
 */
#include "screens/UserImageBox.h"

#include "core/Shared.h"
#include "editor/PaintHelpers.h"
#include "editor/StyleSheet.h"
#include "platform/FileOps.h"
#include "platform/UrlPolicy.h"
#include "screens/ScreenReplies.h"

namespace
{
    const juce::Colour backgroundGrey (0xff555555);
    constexpr int textColourId = 10006;
    constexpr int purgeFromReplies = 10;
    constexpr int noUserIcon = 66;
}

UserImageBox::UserImageBox()
    : profileFile (settingsFolder.getChildFile ("Profile Image.jpeg"))
{
    // Listening starts before setUserId sends the first request, so its answer cannot be missed.
    // If the user id is -1, shownId already holds it and nothing is requested.
    adaptor.addChangeListener (this);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setUserId (sharedData->getUserId());
}

UserImageBox::~UserImageBox()
{
    adaptor.removeChangeListener (this);
    // Destroys a dialog that may still be open before the rest of the box goes.
    fileChooser.reset();
}

void UserImageBox::setUserId (int id)
{
    if (id == shownId)
        return;

    shownId = id;
    // Forgetting the awaited file makes a late download for the previous account count for
    // nothing, and clearing the link lets the new account use the same one without waiting for the
    // retry pause.
    awaitedPicture = juce::File();
    handledPictureLink.clear();

    // Greys out the old picture at once, so it is not seen under the new account while the answer
    // is pending.
    if (image.isValid())
        image.clear (image.getBounds(), backgroundGrey);

    adaptor.requestUserInfoById (id);
    repaint();
}

void UserImageBox::mouseDown (const juce::MouseEvent&)
{
    const auto ownId = (int) sharedData->getUserTree().getProperty ("userId", 0);
    if (ownId != shownId)
        return;

    // The chooser is a member because launchAsync returns at once and the object must outlive the
    // open dialog.
    fileChooser = std::make_unique<juce::FileChooser> ("Set Profile Image", juce::File(), "*.jpg, *.jpeg, *.png", true, false, nullptr);

    const auto browserFlags = juce::FileBrowserComponent::openMode
                       | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::canSelectDirectories;

    fileChooser->launchAsync (browserFlags, [safe = juce::Component::SafePointer<UserImageBox> (this)] (const juce::FileChooser& chooser)
    {
        if (auto* box = safe.getComponent())
            box->uploadImage (chooser.getResult());
    });
}

juce::Image UserImageBox::cropToProfile (const juce::Image& picture)
{
    // The shorter side sets the square. A 300 x 200 picture gives side 200 at x = (300 - 200) / 2
    // = 50, y = 0. Pictures smaller than profileSide are enlarged.
    const auto side = juce::jmin (picture.getWidth(), picture.getHeight());
    const auto square = picture.getClippedImage ({ (picture.getWidth() - side) / 2, (picture.getHeight() - side) / 2, side, side });
    return square.rescaled (profileSide, profileSide);
}

void UserImageBox::uploadImage (const juce::File& chosen)
{
    // The dialog also lets folders be picked; existsAsFile turns them away here, and the extension
    // is checked before any decoding.
    if (chosen == juce::File() || ! chosen.existsAsFile()
        || juce::ImageFileFormat::findImageFormatForFileExtension (chosen) == nullptr)
        return;

    // A file that does not decode changes nothing: no empty picture is shown,
    // written or sent.
    const auto picture = ScreenReplies::loadPicture (chosen);
    if (! picture.isValid())
        return;

    image = cropToProfile (picture);
    repaint();

    // The client is given the stored file, not the image in memory, so nothing is queued if the
    // write failed.
    if (saveImage())
        adaptor.queueProfileImage (profileFile);
}

void UserImageBox::loadImage()
{
    if (profileFile.getFullPathName().isNotEmpty() && profileFile.existsAsFile())
        if (const auto loaded = ScreenReplies::loadPicture (profileFile); loaded.isValid())
            image = loaded;

    repaint();
}

bool UserImageBox::saveImage()
{
    // Checked before the disk is touched; the folder is then created first, since the write needs
    // it.
    if (! image.isValid())
        return false;

    // Written beside and moved over the old picture, so a failed write keeps it.
    return profileFile.getParentDirectory().createDirectory()
           && FileOps::replaceFileContents (profileFile, [this] (juce::OutputStream& out)
              {
                  juce::JPEGImageFormat jpeg;
                  return jpeg.writeImageToStream (image, out);
              });
}

void UserImageBox::showUserInfo (const API_Adaptor::Result& reply)
{
    // Only the reply about the account shown now counts.
    if (ScreenReplies::requestField (reply, "user_id") != juce::String (shownId) || shownId <= 0)
        return;

    const auto link = reply.tree["profile_image"].toString();
    if (! juce::URL::isProbablyAWebsiteURL (link) || ! UrlPolicy::isAllowedServiceAddress (link))
        return;

    const juce::URL url (link);
    const auto local = API_Adaptor::getLocalFileFor (url);
    if (local == juce::File())
        return;

    // Once per link, and again only after a pause while it is still missing.
    const auto now = juce::Time::getMillisecondCounter();
    // The unsigned subtraction stays right when the millisecond counter wraps. For a link handled
    // at 10000 whose file is missing, a reply at 40000 is skipped (30000 < 60000) and one at 70000
    // goes on.
    if (link == handledPictureLink && (local.existsAsFile() || now - handledPictureAtMs < pictureRetryMs))
        return;

    handledPictureLink = link;
    handledPictureAtMs = now;
    awaitedPicture = local;

    if (local.existsAsFile())
        if (const auto cached = ScreenReplies::loadPicture (local); cached.isValid())
            image = cached;

    adaptor.downloadFile (url);
}

void UserImageBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &adaptor)
        return;

    const auto replies = ScreenReplies::take (adaptor, purgeFromReplies);

    // Walks from the last reply to the first. User-info replies stay stored, while upload and
    // picture download replies are removed so they are handled once.
    for (int i = replies.size(); --i >= 0;)
    {
        const auto reply = API_Adaptor::getResultAt (replies, i);

        if (ScreenReplies::isReplyOf (reply, "registration/get_user_info/"))
        {
            showUserInfo (reply);
        }
        else if (ScreenReplies::isReplyOf (reply, "registration/upload_profile_image/"))
        {
            adaptor.removeResult (reply);
            adaptor.reportProfileImageReply (reply.text);
        }
        else if (ScreenReplies::isFinishedDownload (reply) && ScreenReplies::isPictureFile (reply.text))
        {
            adaptor.removeResult (reply);

            // The reply's text is the path of the finished file, and it must equal the one
            // showUserInfo recorded. If it does not decode, the present picture stays.
            if (awaitedPicture != juce::File() && juce::File (reply.text) == awaitedPicture)
                if (const auto downloaded = ScreenReplies::loadPicture (awaitedPicture); downloaded.isValid())
                    image = downloaded;
        }
    }

    repaint();
}

void UserImageBox::paint (juce::Graphics& g)
{
    g.fillAll (backgroundGrey);
    g.setColour (findSkinColour (*this, textColourId));

    if (shownId == -1)
    {
        if (auto* skin = StyleSheet::getDefault())
        {
            // The icon's square is half the box's width, centred: a 100 x 80 box gives side 50 at
            // x = 25, y = 40 - 25 = 15.
            const auto side = getWidth() / 2;
            const juce::Rectangle<float> square ((float) side / 2.0f, (float) (getHeight() / 2) - (float) side / 2.0f, (float) side, (float) side);
            skin->getIcon (noUserIcon).drawWithin (g, square, juce::RectanglePlacement::centred, 1.0f);
        }
    }
    else if (image.isValid())
    {
        g.drawImageWithin (image, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred);
    }

    paintControlBackground (g, *this);
}
