/*
 * Tests the box that shows an account's picture, from the id it is given to the pixels it holds.
 * Setting an id makes the box's client ask the service for the user's info; the reply names a
 * picture link, and the picture is then taken from disk or downloaded. The other direction is
 * covered too: a chosen file is cropped, stored and uploaded. A plain grey picture stands for
 * "nothing to show", so many tests look for grey at a pixel away from the centre. Replies are
 * scripted before the id is set, because that call starts the request.
 */
#include "editor/MessageWindow.h"
#include "screens/ScreenFixture.h"
#include "screens/UserImageBox.h"
#include "support/DesktopInput.h"

namespace
{
    class UserImageBoxes : public ScreenTest
    {
    protected:
        size_t userInfoRequests() const { return fake.requestsTo ("registration/get_user_info/").size(); }

        /** The user-info reply of an account whose picture lies at the link. */
        void scriptUser (int id, const juce::String& link, bool held = false)
        {
            // The JSON is put together as plain text and the link goes in unescaped, so it must
            // not contain quotes or backslashes. With held set, the reply waits until the fake is
            // released.
            auto reply = FakeService::Reply::json (R"({"id": )" + std::to_string (id) + R"(, "name": "User", "profile_image": ")" + link.toStdString() + "\"}");
            reply.held = held;
            fake.script ("registration/get_user_info/", reply);
        }
    };

    const juce::Colour red (0xffd02020), blue (0xff2050d0), grey (0xff555555);
}

// A repeated id must not start over. The first request is waited for before the second call, so a
// count of 1 after the pump means that the repeat sent nothing.
TEST_F (UserImageBoxes, ShowingTheSameIdAgainNeitherClearsNorAsks)
{
    UserImageBox box;
    box.setUserId (12);
    ASSERT_TRUE (waitFor ([&] { return userInfoRequests() == 1; }));
    EXPECT_EQ (fake.requestsTo ("registration/get_user_info/")[0].field ("user_id"), "12");

    box.setUserId (12);
    pumpMessages (200);
    EXPECT_EQ (userInfoRequests(), 1u);
}

TEST_F (UserImageBoxes, NobodyShowsTheGreyBoxWithThePlaceholderIcon)
{
    UserImageBox box;
    box.setSize (80, 80);
    // Shows a real account first, so that -1 is a change from something and not just the initial
    // state.
    box.setUserId (12);
    ASSERT_TRUE (waitFor ([&] { return userInfoRequests() == 1; }));

    box.setUserId (-1);
    pumpMessages (200);
    EXPECT_EQ (userInfoRequests(), 1u) << "nobody is never asked for";
    EXPECT_TRUE (coloursNear (pixelAt (box.getImage(), 5, 5), grey));

    const auto picture = renderComponent (box);
    saveSnapshot (picture, "UserImageBox_nobody");
    EXPECT_TRUE (coloursNear (pixelAt (picture, 4, 40), grey, 6));
    // In a box of 80 by 80 the centre half runs from 20 to 59 in both directions, 1600 pixels in
    // all. More than 50 of them must differ from the grey, which leaves room for any icon shape.
    int icon = 0;
    for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 60; ++x)
            icon += coloursNear (pixelAt (picture, x, y), grey, 10) ? 0 : 1;
    EXPECT_GT (icon, 50) << "the icon is drawn in the centre half";
}

// The picture is 300 wide and 200 high, blue for 50 pixels on either side and red in the 200 by
// 200 square between. A centred crop therefore leaves only red, which is then shrunk to 80 by 80.
TEST_F (UserImageBoxes, AChosenPictureIsCroppedShrunkStoredAndUploaded)
{
    signIn();
    juce::Image chosen (juce::Image::RGB, 300, 200, true);
    chosen.clear ({ 0, 0, 50, 200 }, blue);
    chosen.clear ({ 50, 0, 200, 200 }, red);
    chosen.clear ({ 250, 0, 50, 200 }, blue);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (chosen, png);
    // The upper-case extension is part of the test: the file must be accepted all the same.
    const auto file = writeFile (settingsFolder.getChildFile ("chosen.PNG"), std::string (static_cast<const char*> (png.getData()), png.getDataSize()));

    UserImageBox box;
    box.setSize (80, 80);
    box.uploadImage (file);

    EXPECT_EQ (box.getImage().getWidth(), 80);
    EXPECT_EQ (box.getImage().getHeight(), 80);
    // The points lie close to the edges on purpose. Without the crop, 50 of 300 columns would
    // become about 13 of 80, and the points at x = 1 and x = 78 would be near or inside blue.
    for (const auto& p : { juce::Point<int> (1, 1), juce::Point<int> (78, 40), juce::Point<int> (40, 78) })
        EXPECT_TRUE (coloursNear (pixelAt (box.getImage(), p.x, p.y), red, 16)) << "only the centre square: " << hex (pixelAt (box.getImage(), p.x, p.y));

    const auto stored = juce::ImageFileFormat::loadFrom (box.getProfileFile());
    ASSERT_TRUE (stored.isValid());
    EXPECT_EQ (stored.getWidth(), 80);
    EXPECT_NE (juce::ImageFileFormat::findImageFormatForStream (*box.getProfileFile().createInputStream()), nullptr);
    // A PNG went in, but the stored copy is a JPEG, matching the file name sent in the upload.
    EXPECT_EQ (juce::String (juce::ImageFileFormat::findImageFormatForStream (*box.getProfileFile().createInputStream())->getFormatName()), "JPEG");

    ASSERT_TRUE (waitFor ([&] { return getLastMessageWindowText() == "Profile Updated"; }));
    const auto upload = fake.requestsTo ("registration/upload_profile_image/");
    ASSERT_EQ (upload.size(), 1u);
    EXPECT_EQ (upload[0].field ("user_email"), "ana@example.com");
    bool hasFile = false;
    // Looks through all form fields, as their order does not matter; one of them must be the file
    // under the expected field and file name.
    for (const auto& f : upload[0].fields)
        hasFile |= f.name == "profile_image" && f.isFile && f.fileName == "Profile Image.jpeg";
    EXPECT_TRUE (hasFile);
    saveSnapshot (renderComponent (box), "UserImageBox_chosen");
}

// The local copy is written whether or not the upload succeeds, so the file must still exist after
// the store refused it. The failure is also reported by a second request, whose message puts
// "connection error" before the store's text.
TEST_F (UserImageBoxes, AFailedUploadKeepsThePictureAndSaysSo)
{
    signIn();
    fake.script ("registration/upload_profile_image/", FakeService::Reply::error ("errorMessage", "Too large"));
    const auto file = writeFile (settingsFolder.getChildFile ("face.jpg"), encodedPicture (100, 100, red, false));

    UserImageBox box;
    box.uploadImage (file);

    ASSERT_TRUE (waitFor ([&] { return getLastMessageWindowText() == "Too large"; }));
    ASSERT_TRUE (waitFor ([&] { return ! fake.requestsTo ("send_error_email/").empty(); }));
    EXPECT_EQ (fake.requestsTo ("send_error_email/")[0].field ("message"), "connection error Too large");
    EXPECT_TRUE (box.getProfileFile().existsAsFile());
}

TEST_F (UserImageBoxes, FilesThatHoldNoPictureChangeNothing)
{
    signIn();
    UserImageBox box;
    // Images in JUCE share their pixels when copied by assignment, so a real copy is needed to
    // compare with later.
    const auto before = box.getImage().createCopy();

    // Four kinds of useless input: no file, a picture name over text content, a text file, and a
    // folder.
    for (const auto& file : { juce::File(),
                              writeFile (settingsFolder.getChildFile ("broken.png"), "no picture here"),
                              writeFile (settingsFolder.getChildFile ("notes.txt"), "text"),
                              settingsFolder })
        box.uploadImage (file);

    pumpMessages (200);
    EXPECT_FALSE (box.getProfileFile().exists());
    EXPECT_TRUE (fake.requestsTo ("registration/upload_profile_image/").empty());
    EXPECT_TRUE (coloursNear (pixelAt (box.getImage(), 10, 10), pixelAt (before, 10, 10)));
}

// Covers both sources in turn. The first picture is placed exactly where the client looks for that
// link on disk, the second exists only at the service.
TEST_F (UserImageBoxes, AUserInfoReplyShowsACachedPictureAndFetchesAMissingOne)
{
    const auto cachedLink = media ("face12.png");
    writeFile (API_Adaptor::getLocalFileFor (juce::URL (cachedLink)), encodedPicture (60, 60, red));
    scriptUser (12, cachedLink);

    UserImageBox box;
    box.setUserId (12);
    ASSERT_TRUE (waitFor ([&] { return coloursNear (pixelAt (box.getImage(), 10, 10), red, 12); }));
    pumpMessages (100);
    EXPECT_TRUE (fake.requestsTo ("media/face12.png").empty()) << "a picture on disk is not fetched again";

    fake.script ("media/face13.png", FakeService::Reply::file (encodedPicture (60, 60, blue)));
    scriptUser (13, media ("face13.png"));
    box.setUserId (13);
    ASSERT_TRUE (waitFor ([&] { return coloursNear (pixelAt (box.getImage(), 10, 10), blue, 12); }));
}

// The user-info reply stays stored and is seen again at every announcement
// of the client: a picture that is not there is still asked for only once.
TEST_F (UserImageBoxes, AMissingPictureIsAskedForOncePerAccountShown)
{
    fake.script ("media/gone.png", FakeService::Reply::page (404, "<html>gone</html>"));
    scriptUser (31, media ("gone.png"));

    UserImageBox box;
    box.setUserId (31);
    ASSERT_TRUE (waitFor ([&] { return ! fake.requestsTo ("media/gone.png").empty(); }));

    for (int i = 0; i < 10; ++i)
    {
        box.getClient().sendChangeMessage();
        pumpMessages (100);
    }

    EXPECT_EQ (fake.requestsTo ("media/gone.png").size(), 1u);
    EXPECT_FALSE (API_Adaptor::getLocalFileFor (juce::URL (media ("gone.png"))).exists()) << "an error page is no picture";
    EXPECT_TRUE (coloursNear (pixelAt (box.getImage(), 10, 10), grey));

    // Showing the account anew asks once more.
    box.setUserId (-1);
    box.setUserId (31);
    ASSERT_TRUE (waitFor ([&] { return fake.requestsTo ("media/gone.png").size() == 2u; }));
    pumpMessages (300);
    EXPECT_EQ (fake.requestsTo ("media/gone.png").size(), 2u);
}

// The reply is held until the box has moved on from account 5 to nobody, then released.
TEST_F (UserImageBoxes, ALateReplyAboutAnotherUserIsIgnored)
{
    fake.script ("media/face5.png", FakeService::Reply::file (encodedPicture (60, 60, red)));
    scriptUser (5, media ("face5.png"), true);

    UserImageBox box;
    box.setUserId (5);
    ASSERT_TRUE (waitFor ([&] { return userInfoRequests() == 1; }));

    box.setUserId (-1);
    fake.release();
    // Waits until the client has stored the reply. Only then does the absence of a picture request
    // say anything, since before that the box had nothing to act on.
    ASSERT_TRUE (waitFor ([&] { return box.getClient().getResult (API_Adaptor::endpoint ("registration/get_user_info/")).timeMs != 0; }));
    pumpMessages (300);

    EXPECT_TRUE (fake.requestsTo ("media/face5.png").empty()) << "nothing is fetched for someone no longer shown";
    EXPECT_TRUE (coloursNear (pixelAt (box.getImage(), 10, 10), grey));
}

// The user's own id is changed after the box was built, and the next click already follows it. A
// box that settled ownership once at construction would fail here.
TEST_F (UserImageBoxes, OnlyAClickOnOnesOwnPictureOpensTheChooser)
{
    DesktopInput mouse;
    if (! hasDisplay() || ! mouse.isAvailable())
        GTEST_SKIP() << "needs the test display";

    signIn (7);
    user().setProperty ("userId", 8, nullptr);

    UserImageBox box;
    box.setSize (80, 80);
    TestWindow window (box);

    mouse.click (DesktopInput::centreOf (box));
    EXPECT_EQ (box.getFileChooser(), nullptr) << "the shown id (7) is not the own one (8)";

    user().setProperty ("userId", 7, nullptr);
    mouse.click (DesktopInput::centreOf (box), 3);
    EXPECT_NE (box.getFileChooser(), nullptr) << "any button opens it";
}

// Three links are refused for different reasons: plain http, a name that decodes to "..", and one
// that decodes to "a/../user". None may start a download or change the grey picture.
TEST_F (UserImageBoxes, PictureLinksOutsideTheServicePolicyOrWithUnsafeNamesAreIgnored)
{
    UserImageBox box;
    int id = 20;
    for (const auto* link : { "http://pictures.example/face.png", "https://pictures.example/%2E%2E", "https://pictures.example/a%2F..%2Fuser" })
    {
        scriptUser (id, link);
        // Each link gets an id of its own, since a repeated id would not ask the service again.
        box.setUserId (id);
        ASSERT_TRUE (waitFor ([&] { return box.getClient().getResult (API_Adaptor::endpoint ("registration/get_user_info/")).timeMs != 0; })) << link;
        pumpMessages (200);

        EXPECT_FALSE (box.getClient().isDownloading()) << link;
        EXPECT_TRUE (coloursNear (pixelAt (box.getImage(), 10, 10), grey)) << link;
        // Removes the stored reply, otherwise the next round's wait would be satisfied at once by
        // this one.
        box.getClient().removeResult (box.getClient().getResult (API_Adaptor::endpoint ("registration/get_user_info/")));
        ++id;
    }

    EXPECT_FALSE (downloadsFolder.getChildFile ("face.png").exists());
    // Only a folder of that name fails the check, so a plain file called "user" may exist.
    EXPECT_FALSE (settingsFolder.getChildFile ("user").isDirectory());
}
