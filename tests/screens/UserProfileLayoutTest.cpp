/*
 * Checks the profile page, which shows the signed-in user's record and lets the user edit it or
 * log out. Values travel both ways: the service's reply enters the shared user data and from there
 * the fields, while an edited field goes to the shared data, the data file and the service once it
 * loses the focus. Replies arrive later on the message loop, so the tests script them before
 * building the page and wait for a visible sign that they were handled. The last two tests cover
 * logging out, once inside the account window and once with replies still on their way.
 */
#include "screens/AccountFixture.h"

#include "screens/AccountUI.h"
#include "screens/UserProfileLayout.h"
#include "support/DesktopInput.h"

using ProfilePage = AccountTest;

namespace
{
    /** Counts a broadcaster's change messages. */
    struct ChangeCounter : juce::ChangeListener
    {
        int count = 0;
        // JUCE delivers change messages later on the message thread and merges those still
        // pending, so this counts deliveries, not calls to sendChangeMessage.
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    };
}

TEST_F (ProfilePage, SignedInItShowsTheUserAndKeepsItsMinimumHeight)
{
    signIn();
    UserProfileLayout page;
    // The height of 120 is below the page's minimum; the bounds below show it raised to 200, with
    // the position and width kept.
    page.setBounds (5, 6, 600, 120);

    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (5, 6, 600, 200));
    EXPECT_EQ (page.getPicture().getBounds(), juce::Rectangle<int> (10, 20, 150, 150));
    EXPECT_EQ (page.getNameField().getBounds(), juce::Rectangle<int> (270, 22, 310, 16));
    // The button ends 10 pixels before the right edge (400 + 190 = 590) and level with the bottom
    // of the picture (150 + 20 = 20 + 150).
    EXPECT_EQ (page.getLoginButton().getBounds(), juce::Rectangle<int> (400, 150, 190, 20));
    EXPECT_EQ (page.getLoginButton().getButtonText(), "Logout");
    EXPECT_EQ (page.getNameField().getText(), "Tester");
    EXPECT_TRUE (page.getNameField().isEnabled());
    EXPECT_EQ (page.getPicture().getUserId(), 7);

    // Its own request for the user's record, by account number.
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        // The picture asks for the same record, so all the requests are searched instead of
        // relying on their order.
        for (const auto& r : fake.requestsTo ("registration/get_user_info/"))
            if (r.field ("user_id") == "7")
                return true;
        return false;
    }, 20000));
}

TEST_F (ProfilePage, TheUsersRecordBringsOnlyAccountKeysIntoTheSharedData)
{
    // Two keys of this reply must not get through, and they show it differently: "directory" would
    // overwrite a stored value, "token" would add a new one.
    fake.script ("registration/get_user_info/",
                 FakeService::Reply::json (R"({"id": 7, "userId": 7, "name": "Ana", "headline": "Sounds", "directory": "/etc", "token": "t0k"})"));
    signIn (7, "Old Name");
    shared->userData.setProperty ("directory", "/home/ana", nullptr);

    UserProfileLayout page;
    page.setSize (380, 382);
    // The name changes from "Old Name" to "Ana" only through the reply. Without this wait the
    // checks for unwanted keys could run before the reply had been handled.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getNameField().getText() == "Ana"; }, 20000));

    EXPECT_EQ (shared->userData["headline"].toString(), "Sounds");
    EXPECT_EQ (shared->userData["directory"].toString(), "/home/ana");
    EXPECT_FALSE (shared->userData.hasProperty ("token"));
    EXPECT_TRUE (productSettingsKept());
}

TEST_F (ProfilePage, ANameEditIsKeptStoredOnceAndSentWhenTheFieldLosesTheFocus)
{
    DesktopInput input;
    if (! hasDisplay() || ! input.isAvailable())
        GTEST_SKIP() << "needs the test display";

    signIn();
    // The name differs from the signed-in one so that its arrival can be seen. A reply still on
    // its way could otherwise replace the text typed below.
    fake.script ("registration/get_user_info/", FakeService::Reply::json (R"({"id": 7, "userId": 7, "name": "Tester Two"})"));
    UserProfileLayout page;
    page.setSize (380, 382);
    TestWindow window (page);

    // The page's own request is answered and handled before the edit starts.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getNameField().getText() == "Tester Two"; }, 20000));

    const auto file = shared->getUserDataFile();
    // With the file gone, its absence while typing and its presence after the focus is lost show
    // exactly when the edit is stored.
    file.deleteFile();

    input.click (DesktopInput::centreOf (page.getNameField()));
    page.getNameField().selectAll();
    input.type ("Ana Lee");
    EXPECT_FALSE (file.exists()) << "written while typing";

    input.click (DesktopInput::at (page, { 100, 300 }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! page.getNameField().hasKeyboardFocus (true); }, 20000));

    EXPECT_EQ (page.getNameField().getText(), "Ana Lee");
    EXPECT_EQ (shared->getUserName(), "Ana Lee");
    // The edit has to reach the "user_name" key as well as the name that getUserName returns.
    EXPECT_EQ (shared->userData["user_name"].toString(), "Ana Lee");
    EXPECT_TRUE (file.existsAsFile());

    ASSERT_TRUE (pumpMessagesUntil ([&] { return fake.requestsTo ("registration/set_user_info/").size() == 1; }, 20000));
    const auto sent = fake.requestsTo ("registration/set_user_info/")[0];
    EXPECT_EQ (sent.field ("name"), "Ana Lee");
    EXPECT_EQ (sent.field ("user_email"), "user@example.com");
    saveSnapshot (renderInWindow (page), "account-profile");
}

TEST_F (ProfilePage, TheFieldsFollowTheStoredValuesAndAnEditSendsOnlyWhatChanged)
{
    signIn();
    // These values differ from the scripted reply, so the refresh of both fields can be told from
    // their first filling.
    shared->userData.setProperty ("headline", "Old headline", nullptr).setProperty ("url", "https://old.example/", nullptr);
    fake.script ("registration/get_user_info/", FakeService::Reply::json (
        R"({"id": 7, "userId": 7, "name": "Tester", "headline": "New headline", "url": "https://new.example/"})"));

    UserProfileLayout page;
    page.setSize (380, 382);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getHeadlineField().getText() == "New headline"; }, 20000))
        << "the service's record refreshes the fields";
    EXPECT_EQ (page.getUrlField().getText(), "https://new.example/");

    // The author card of the save panel changes the headline meanwhile.
    shared->userData.setProperty ("userHeadline", "Card headline", nullptr);
    EXPECT_EQ (page.getHeadlineField().getText(), "Card headline");

    // The text is set without a change notification and the focus loss is called by hand, so this
    // test needs neither a display nor real typing.
    page.getNameField().setText ("Ana Lee", false);
    page.textEditorFocusLost (page.getNameField());

    ASSERT_TRUE (pumpMessagesUntil ([&] { return fake.requestsTo ("registration/set_user_info/").size() == 1; }, 20000));
    const auto sent = fake.requestsTo ("registration/set_user_info/")[0];
    EXPECT_EQ (sent.field ("name"), "Ana Lee");
    EXPECT_EQ (sent.field ("headline"), "<missing>") << "a field the user left alone sends nothing back";
    EXPECT_EQ (sent.field ("url"), "<missing>");
    // The headline set by the card has to survive the edit of the name: writing all the fields
    // back could have replaced it.
    EXPECT_EQ (shared->userData["userHeadline"].toString(), "Card headline");
}

TEST_F (ProfilePage, LogoutSignsOutKeepsTheProductsAndBringsTheFormBackEmpty)
{
    signIn();
    AccountUI account (nullptr);
    auto& form = account.getLoginForm();
    // This text is left in the form on purpose, so that the check after the logout can tell a
    // reset form from an untouched one.
    form.passwordField.setText ("typed before", juce::dontSendNotification);

    account.getSelector().selectRow (1);
    pumpMessages (30);
    // The page belongs to the account window and is taken from its viewport after row 1 is chosen;
    // the cast fails if another page is shown.
    auto* page = dynamic_cast<UserProfileLayout*> (account.getViewport().getViewedComponent());
    ASSERT_NE (page, nullptr);

    ChangeCounter changes;
    page->addChangeListener (&changes);

    page->getLoginButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return form.isVisible(); }, 20000));
    // Messages run a little longer after the form appears, so that a second change message would
    // still be counted below.
    pumpMessages (30);

    EXPECT_EQ (changes.count, 1);
    EXPECT_FALSE (shared->isLoggedIn());
    EXPECT_FALSE (shared->userData.hasProperty ("email"));
    EXPECT_TRUE (productSettingsKept());
    EXPECT_EQ (page->getNameField().getText(), "");
    EXPECT_FALSE (page->getNameField().isEnabled());
    EXPECT_EQ (page->getLoginButton().getButtonText(), "Login");
    EXPECT_EQ (page->getPicture().getUserId(), -1);
    EXPECT_EQ (form.passwordField.getText(), "password");

    // Signed out, the button does nothing.
    page->getLoginButton().triggerClick();
    pumpMessages (50);
    EXPECT_EQ (changes.count, 1);
    // The page outlives the counter, which was declared after the account window, so the counter
    // has to be removed before it is destroyed.
    page->removeChangeListener (&changes);
}

TEST_F (ProfilePage, TheRecordOfAUserWhoLoggedOutMeanwhileSignsNobodyInAgain)
{
    // The record carries the id and the address, so storing it after the logout could make the
    // user look signed in again.
    auto late = FakeService::Reply::json (R"({"id": 7, "userId": 7, "name": "Tester", "email": "user@example.com"})");
    late.held = true;
    fake.script ("registration/get_user_info/", late);

    signIn();
    UserProfileLayout page;
    // The page and its picture each ask for the user's record; both replies are held.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return fake.requestsTo ("registration/get_user_info/").size() == 2; }, 20000));

    // The logout falls between the requests and their replies; with both replies held, this order
    // is certain.
    page.getLoginButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! shared->isLoggedIn(); }, 20000));

    ChangeCounter replies;
    // The counter listens to the page's client, so its first count marks the moment when the late
    // reply has been announced.
    page.getClient().addChangeListener (&replies);
    fake.release();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return replies.count >= 1; }, 20000));

    // Neither its arrival nor any later announcement of the client brings the account back.
    page.getClient().sendChangeMessage();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return replies.count >= 2; }, 20000));
    page.getClient().removeChangeListener (&replies);

    EXPECT_FALSE (shared->isLoggedIn());
    EXPECT_EQ (page.getLoginButton().getButtonText(), "Login");
    EXPECT_EQ (page.getNameField().getText(), "");
}
