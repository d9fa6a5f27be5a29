/*
 * Checks the user info card against a fake service: what its text fields show for a given tree,
 * when they accept edits, and what is posted after an edit. Data reaches a card directly through
 * setInfo, or through requestUserInfo, whose reply arrives later, so tests of the second path wait
 * before they compare. The signed-in user comes from the fixture, and the tests call setInfo again
 * after signIn before they expect an editable card. The remaining tests pin the layout at two
 * heights and draw a snapshot.
 */
#include "screens/ScreenFixture.h"
#include "screens/UserInfoBox.h"
#include "support/DesktopInput.h"

namespace
{
    using UserInfoBoxes = ScreenTest;

    juce::ValueTree infoOf (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        return treeOf ("userInfo", properties);
    }
}

TEST_F (UserInfoBoxes, ShowsTheLabelNameFirstAndADashForEachMissingField)
{
    UserInfoBox card;
    card.setSize (300, 100);

    // Both names are given so that the choice between them shows. No website is given, which leads
    // to the dash below.
    card.setInfo (infoOf ({ { "label_name", "Night Label" }, { "name", "Ana" }, { "headline", "Pads" } }));
    EXPECT_EQ (card.getNameField().getText(), "Night Label");
    EXPECT_EQ (card.getHeadlineField().getText(), "Pads");
    EXPECT_EQ (card.getWebsiteField().getText(), "-");

    // The same card is used again on purpose: a tree without properties has to replace "Night
    // Label" and "Pads" with dashes, not leave them standing.
    card.setInfo (juce::ValueTree ("userInfo"));
    for (auto* field : { &card.getNameField(), &card.getHeadlineField(), &card.getWebsiteField() })
    {
        EXPECT_EQ (field->getText(), "-");
        EXPECT_FALSE (field->isEnabled());
    }
    EXPECT_TRUE (card.getHeadlineField().isVisible());
    EXPECT_TRUE (card.getWebsiteField().isVisible());
    EXPECT_EQ (card.getPicture().getUserId(), -1);
}

TEST_F (UserInfoBoxes, OnlyTheSignedInUsersOwnCardIsEditable)
{
    UserInfoBox card;
    const auto mine = infoOf ({ { "userId", 7 }, { "name", "Ana" } });

    card.setInfo (mine);
    EXPECT_FALSE (card.getNameField().isEnabled()) << "signed out: nobody's card is editable";

    signIn (7);
    // The tree is the same as before, so the sign-in is the only difference between the two
    // results.
    card.setInfo (mine);
    EXPECT_TRUE (card.getNameField().isEnabled());

    // User 7 is still signed in, so a card for id 8 shows that being signed in is not enough: the
    // ids have to match.
    card.setInfo (infoOf ({ { "userId", 8 }, { "name", "Bo" } }));
    EXPECT_FALSE (card.getNameField().isEnabled());
}

TEST_F (UserInfoBoxes, AnEditIsKeptAndPostedAloneWhenTheFieldLosesFocus)
{
    DesktopInput input;
    if (! hasDisplay() || ! input.isAvailable())
        GTEST_SKIP() << "needs the test display";

    signIn (7);
    // With only a name stored, the headline and website start as dashes, and the post below can
    // show that a dash is not taken for a value.
    user().setProperty ("name", "Ana", nullptr);

    juce::Component host;
    // The host has to accept keyboard focus, because a click on its empty area is what takes the
    // focus away from a field.
    host.setWantsKeyboardFocus (true);
    host.setSize (320, 160);
    UserInfoBox card;
    host.addAndMakeVisible (card);
    card.setBounds (10, 10, 300, 100);
    card.setInfo (user());
    TestWindow window (host);

    // Focus in and out of a field without typing: nothing is sent.
    input.click (DesktopInput::centreOf (card.getNameField()));
    // The card ends at y = 10 + 100 = 110, so y = 140 hits the host below it.
    input.click (DesktopInput::at (host, { 160, 140 }));
    // There is no event to wait for when nothing should be sent, so messages run for 300 ms to
    // give an unwanted post time to appear.
    pumpMessages (300);
    EXPECT_TRUE (fake.requestsTo ("registration/set_user_info/").empty());

    input.click (DesktopInput::centreOf (card.getHeadlineField()));
    card.getHeadlineField().selectAll();
    input.type ("pads-and-keys");
    input.click (DesktopInput::at (host, { 160, 140 }));

    ASSERT_TRUE (waitFor ([&] { return ! fake.requestsTo ("registration/set_user_info/").empty(); }));
    const auto post = fake.requestsTo ("registration/set_user_info/")[0];
    EXPECT_EQ (post.fieldNames(), (std::vector<std::string> { "user_email", "headline" })) << "the untouched name and the \"-\" website are not sent";
    EXPECT_EQ (post.field ("headline"), "pads-and-keys");
    // The edit is posted as "headline" but stored as "userHeadline". The website's dash must not
    // end up stored as "userURL" either.
    EXPECT_EQ (user()["userHeadline"].toString(), "pads-and-keys");
    EXPECT_FALSE (user().hasProperty ("userURL"));
    EXPECT_TRUE (data().getUserDataFile().existsAsFile());
}

TEST_F (UserInfoBoxes, RequestsAskForRealIdsAndTheirReplyFillsTheCard)
{
    UserInfoBox card;
    // The negative id goes first: if it were sent too, the service would have seen two requests
    // instead of one.
    card.requestUserInfo (-5);
    card.requestUserInfo (42);

    ASSERT_TRUE (waitFor ([&] { return card.getNameField().getText() == "Tester"; }));
    const auto asked = fake.requestsTo ("registration/get_user_info/");
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].field ("user_id"), "42");
    EXPECT_EQ (card.getHeadlineField().getText(), "Sound designer");
}

TEST_F (UserInfoBoxes, AReplyArrivingAfterTheOwnerSetTheCardIsIgnored)
{
    auto held = FakeService::Reply::json (R"({"id": 42, "name": "Someone Else"})");
    // A held reply lets the request arrive and be recorded, while the answer waits for release().
    held.held = true;
    fake.script ("registration/get_user_info/", held);

    UserInfoBox card;
    card.requestUserInfo (42);
    // Waiting for the request places the setInfo below between the request and its reply.
    ASSERT_TRUE (waitFor ([&] { return ! fake.requestsTo ("registration/get_user_info/").empty(); }));

    card.setInfo (infoOf ({ { "name", "Owner's Pick" } }));
    fake.release();
    // A result in the client proves that the reply has arrived. Without this wait the test could
    // pass simply because nothing had come yet.
    ASSERT_TRUE (waitFor ([&] { return card.getClient().getNumResults() > 0; }));
    pumpMessages (200);

    EXPECT_EQ (card.getNameField().getText(), "Owner's Pick");
}

TEST_F (UserInfoBoxes, LaysOutTallAndShortCards)
{
    UserInfoBox card;
    card.setBounds (0, 0, 300, 100);
    // At height 100 the picture is a square of 100 - 2 * 4 = 92. The fields start 4 pixels after
    // it, at 4 + 92 + 4 = 100, and their rows are 25 apart: 4, 29, 54.
    EXPECT_EQ (card.getPicture().getBounds(), juce::Rectangle<int> (4, 4, 92, 92));
    EXPECT_EQ (card.getNameField().getBounds(), juce::Rectangle<int> (100, 4, 195, 20));
    EXPECT_EQ (card.getHeadlineField().getBounds(), juce::Rectangle<int> (100, 29, 195, 20));
    EXPECT_EQ (card.getWebsiteField().getBounds(), juce::Rectangle<int> (100, 54, 195, 20));

    card.setBounds (0, 0, 300, 60);
    // At height 60 the picture fills the full height and the name field takes the rest: it starts
    // at 60 + 4 = 64 and is 300 - 64 - 4 = 232 wide.
    EXPECT_EQ (card.getPicture().getBounds(), juce::Rectangle<int> (0, 0, 60, 60));
    EXPECT_EQ (card.getNameField().getBounds(), juce::Rectangle<int> (64, 4, 232, 52));
}

TEST_F (UserInfoBoxes, Snapshot)
{
    UserInfoBox card;
    card.setBounds (0, 0, 300, 100);
    card.setInfo (infoOf ({ { "name", "Ana Brevilon" }, { "headline", "Pads, basses and sweeps" }, { "url", "https://www.example/ana" } }));
    const auto picture = renderComponent (card);
    saveSnapshot (picture, "UserInfoBox_other");

    // The two visible fields show their texts on the card.
    for (auto* field : { &card.getNameField(), &card.getHeadlineField() })
        EXPECT_GT (countInkPixels (picture, field->getBounds().reduced (2)), 10) << field->getText();
    EXPECT_GT (countInkPixels (picture, card.getPicture().getBounds()), 0) << "the picture's placeholder";
}
