/*
 * Takes the account component from signed out to signed in and back, first built directly and
 * driven by calls, then in an open window driven by real pointer input. The fixture holds the
 * shared user data and the fake service that the component works against. Signing in through the
 * fixture only writes that shared data, so a test does it before building the component or calls
 * the change callback afterwards. Answers and clicks arrive while messages are pumped, so the
 * tests wait for a condition with a time limit before they check a page or take a picture.
 */
#include "screens/AccountFixture.h"

#include "editor/DisplayWindow.h"
#include "screens/AccountUI.h"
#include "screens/NewsList.h"
#include "screens/SearchColsPresetColumn.h"
#include "screens/SearchColsPresetItem.h"
#include "screens/SearchLayout.h"
#include "support/DesktopInput.h"
#include "support/TestProcessor.h"

using AccountWindow = AccountTest;

namespace
{
    // Walks from the results to "packs", its "All" child and that child's "presets". A level that
    // is not there yet gives an invalid tree, which iterates as empty, so this can be polled
    // before the store has answered.
    juce::StringArray storeNames (SearchLayout& page)
    {
        juce::StringArray names;
        for (const auto& e : page.getResults().getChildWithName ("packs").getChildWithProperty ("name", "All").getChildWithName ("presets"))
            names.add (e["name"].toString());
        return names;
    }
}

TEST_F (AccountWindow, KeepsItsSizeAndShowsTheFormOrTheSectionsBySignIn)
{
    AccountUI account (nullptr);
    // The size asked for is deliberately a different one: the component has to come back to its
    // own 640 by 422.
    account.setSize (1000, 200);
    EXPECT_EQ (account.getBounds(), juce::Rectangle<int> (0, 0, 640, 422));

    EXPECT_TRUE (account.getLoginForm().isVisible());
    EXPECT_FALSE (account.getSelector().isVisible());
    EXPECT_FALSE (account.getViewport().isVisible());
    EXPECT_EQ (account.getLoginForm().getBounds(), juce::Rectangle<int> (20, 140, 200, 322));
    saveSnapshot (renderComponent (account), "account-signed-out");

    // A refused sign-up, with its message over the form as the user sees it.
    auto& form = account.getLoginForm();
    form.emailField.setText ("ana@example.com", juce::sendNotificationSync);
    form.userField.setText ("ana b", juce::sendNotificationSync);
    {
        // Nothing is submitted here. The message is made by hand and centred on the form, so the
        // picture does not depend on an answer from the service.
        DisplayWindow toast ("User Name Invalid");
        account.addAndMakeVisible (toast);
        toast.setCentrePosition (form.getBounds().getCentre());
        saveSnapshot (renderComponent (account), "account-error");
        account.removeChildComponent (&toast);
    }

    signIn();
    // No messages are pumped in this test, so the callback is called directly to make the
    // component look at the shared data again.
    account.changeListenerCallback (nullptr);
    EXPECT_FALSE (account.getLoginForm().isVisible());
    EXPECT_TRUE (account.getSelector().isVisible());
    EXPECT_EQ (account.getSelector().getBounds(), juce::Rectangle<int> (20, 50, 200, 352));
    // The right edge is at 250 + 380 = 630 and the bottom at 40 + 372 = 412, which leaves 10
    // pixels on both sides of the 640 by 422 component.
    EXPECT_EQ (account.getViewport().getBounds(), juce::Rectangle<int> (250, 40, 380, 372));
    EXPECT_EQ (account.getViewport().getViewedComponent(), account.getPage (0));
    // 10 pixels taller than the viewport, so it scrolls; as wide as the room beside the scroll bar.
    EXPECT_EQ (account.getPage (0)->getBounds(), juce::Rectangle<int> (0, 0, 380 - account.getViewport().getScrollBarThickness(), 382));
    // A page wider than this room would bring up the horizontal bar as well.
    EXPECT_EQ (account.getViewport().getMaximumVisibleWidth(), account.getPage (0)->getWidth());
    EXPECT_TRUE (account.getViewport().isVerticalScrollBarShown());
    EXPECT_FALSE (account.getViewport().isHorizontalScrollBarShown());

    shared->logout();
    account.changeListenerCallback (nullptr);
    EXPECT_TRUE (account.getLoginForm().isVisible());
    EXPECT_FALSE (account.getViewport().isVisible());
}

TEST_F (AccountWindow, ASignInCompletedByTheUsersRecordLeavesTheForm)
{
    // The login reply names no account number; only the record does.
    fake.script ("customer/login/", FakeService::Reply::json (R"({"email": "user@example.com", "name": "Tester"})"));

    AccountUI account (nullptr);
    account.setSize (640, 422);
    auto& form = account.getLoginForm();
    // The click is posted as a message, so the loop has to turn before the fields of the login tab
    // are filled.
    form.loginTab.triggerClick();
    pumpMessages (20);
    form.userField.setText ("user@example.com", juce::sendNotificationSync);
    form.passwordField.setText ("secret", juce::sendNotificationSync);

    form.submitButton.triggerClick();
    // The scripted reply carries no id, so 7 can only come from the record that follows it; the
    // form must also have finished its work.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shared->getUserId() == 7 && ! form.isBusy(); }, 20000));
    // The callback is not called by hand here: the component has to hear of the sign-in through
    // the message loop.
    pumpMessages (50);

    EXPECT_FALSE (account.getLoginForm().isVisible()) << "signed in, the form goes";
    EXPECT_TRUE (account.getSelector().isVisible());
    EXPECT_TRUE (account.getViewport().isVisible());
}

TEST_F (AccountWindow, ClicksInTheSectionListChooseThePage)
{
    DesktopInput input;
    if (! hasDisplay() || ! input.isAvailable())
        GTEST_SKIP() << "needs the test display";

    signIn();
    // The test does not close this window; the fixture's destructor closes those still open.
    auto* window = AccountUI::open (nullptr);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getWindowTitle(), "My Account");
    auto* account = dynamic_cast<AccountUI*> (window->getContent());
    ASSERT_NE (account, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return account->isShowing(); }, 20000));
    // The content's 640 by 422, plus 20 across and 40 down for the window around it.
    EXPECT_EQ (window->getWidth(), 660);
    EXPECT_EQ (window->getHeight(), 462);

    // Rows are 117 pixels high; the pixel rows below the third still choose it.
    struct Row { int y; int page; };
    // The list is 352 pixels high and three rows take 351. So 116 and 117 lie on either side of
    // the first border, 233 and 234 on either side of the second, and 351 is the one pixel left
    // over. The last click goes from the third page back to the first.
    for (const auto& row : { Row { 116, 0 }, Row { 117, 1 }, Row { 233, 1 }, Row { 234, 2 }, Row { 351, 2 }, Row { 0, 0 } })
    {
        SCOPED_TRACE (row.y);
        input.click (DesktopInput::at (account->getSelector(), { 100, row.y }));
        // The result is not checked: after a timeout the expectations below fail, with the clicked
        // height in the trace.
        pumpMessagesUntil ([&] { return account->getViewport().getViewedComponent() == account->getPage (row.page); }, 20000);
        EXPECT_EQ (account->getSelector().getSelectedRow(), row.page);
        EXPECT_EQ (account->getViewport().getViewedComponent(), account->getPage (row.page));
    }
}

TEST_F (AccountWindow, SignedInPagesAsTheUserSeesThem)
{
    cacheNewsPictures();
    signIn();
    TestProcessor processor;
    AccountUI account (&processor);
    auto* news = dynamic_cast<NewsList*> (account.getPage (0));
    ASSERT_NE (news, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return news->getNumEntries() == 3; }, 20000));

    // The latest presets: the store's answer to the search all screens share.
    auto* latest = dynamic_cast<SearchLayout*> (account.getPage (2));
    ASSERT_NE (latest, nullptr);
    // This page fills before its row has been selected, so the wait can come ahead of the loop
    // that shows the pages.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return storeNames (*latest).contains ("Night Sweep"); }, 20000));
    EXPECT_TRUE (storeNames (*latest).contains ("Warm Pad"));
    EXPECT_TRUE (fake.requestsTo ("presets/get_presets/").size() >= 1);
    pumpMessages (100);

    // In the order of the rows and pages, as one index serves all three.
    const char* names[] = { "account-news", "account-my-account", "account-latest-presets" };
    for (int row = 0; row < 3; ++row)
    {
        account.getSelector().selectRow (row);
        pumpMessagesUntil ([&] { return account.getViewport().getViewedComponent() == account.getPage (row); }, 20000);
        pumpMessages (50);
        EXPECT_EQ (account.getViewport().getViewedComponent(), account.getPage (row));
        saveSnapshot (renderComponent (account), names[row]);
    }
}

TEST_F (AccountWindow, ADoubleClickOnTheLatestPresetsLoadsThePresetIntoTheProcessor)
{
    DesktopInput input;
    if (! hasDisplay() || ! input.isAvailable())
        GTEST_SKIP() << "needs the test display";

    signIn();
    TestProcessor processor;
    auto* window = AccountUI::open (&processor);
    ASSERT_NE (window, nullptr);
    auto* account = dynamic_cast<AccountUI*> (window->getContent());
    ASSERT_NE (account, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return account->isShowing(); }, 2000));

    // A height of 300 falls in the third row, which starts at 234.
    input.click (DesktopInput::at (account->getSelector(), { 100, 300 }));
    auto* latest = dynamic_cast<SearchLayout*> (account->getPage (2));
    ASSERT_NE (latest, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return latest->isShowing() && storeNames (*latest).size() == 2; }, 20000));
    auto& rows = latest->getColumns().getPresetColumn().items;
    // The results can hold the names before the column has its row components, so these are waited
    // for separately. The emptiness check comes first because the list may still have no element
    // to look at.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! rows.isEmpty() && rows[0]->isShowing(); }, 20000));

    auto& row = *rows[0];
    // The name is taken from the row before the double click, so the test holds whichever preset
    // the list puts first.
    const auto firstRow = row.getDisplayName();
    ASSERT_TRUE (firstRow.isNotEmpty());
    input.doubleClick (DesktopInput::at (row, { 40, row.getHeight() / 2 }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.presetRequests.contains (firstRow); }, 20000));
}
