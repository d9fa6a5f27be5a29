/*
 * Drives the login and sign-up form against a scripted service and checks the messages shown, the
 * requests sent and the account data kept afterwards. Replies are scripted before the form is
 * submitted; the press and the service's answer then arrive through the message loop, so each test
 * pumps messages until the form is no longer busy and only then reads the results. The fixture's
 * shared user data decides the mode a form opens in and shows who is signed in, with -1 for
 * nobody. One test goes through a real window with mouse and keyboard instead of setting the
 * fields directly.
 */
#include "screens/AccountFixture.h"

#include "editor/PaintHelpers.h"
#include "screens/AccountUI.h"
#include "screens/LoginLayout.h"
#include "support/DesktopInput.h"

namespace
{
    // Placeholders are ordinary field text, so passing "email" or "password" here amounts to a
    // field left untouched. The synchronous notification lets the form react to each text before
    // the next one is set.
    void fill (LoginLayout& form, const char* email, const char* user, const char* password, const char* confirmation)
    {
        form.emailField.setText (email, juce::sendNotificationSync);
        form.userField.setText (user, juce::sendNotificationSync);
        form.passwordField.setText (password, juce::sendNotificationSync);
        form.confirmationField.setText (confirmation, juce::sendNotificationSync);
    }

    // A cleared password field shows its placeholder again; it is not empty.
    bool passwordsCleared (LoginLayout& form)
    {
        return form.passwordField.getText() == LoginLayout::passwordPlaceholder
            && form.confirmationField.getText() == LoginLayout::confirmationPlaceholder;
    }

    /** Switches the form to Login and types the user and password. */
    void fillLogin (LoginLayout& form, const char* user, const char* password)
    {
        form.loginTab.triggerClick();
        // triggerClick only posts the click, so the messages have to run before the form is in
        // Login mode and the fields can be filled.
        pumpMessages (20);
        form.userField.setText (user, juce::sendNotificationSync);
        form.passwordField.setText (password, juce::sendNotificationSync);
    }

    /** Presses the submit button and waits for the service's last reply. */
    void submit (LoginLayout& form)
    {
        form.submitButton.triggerClick();
        // The press must arrive before isBusy is asked. Without this the form would still be idle
        // and the wait below would end at once, before anything was sent.
        pumpMessages (30);
        pumpMessagesUntil ([&] { return ! form.isBusy(); }, 20000);
    }
}

using LoginForm = AccountTest;

TEST_F (LoginForm, OpensInTheModeOfTheStoredEmail)
{
    // A null address stands for no stored e-mail at all. The signed-out placeholder counts the
    // same as none and opens the form for sign-up; a real address opens Login with that address as
    // the user.
    struct Row { const char* storedEmail; bool signUp; const char* userText; };
    const Row rows[] = {
        { nullptr,                        true,  "username" },
        { "signed-out@brevilon.invalid",  true,  "username" },
        { "ana@example.com",              false, "ana@example.com" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.storedEmail == nullptr ? "none" : row.storedEmail);
        // Removed first, so that the address of an earlier row cannot decide the mode of this one.
        // The form is built only after the property is set.
        shared->userData.removeProperty ("email", nullptr);
        if (row.storedEmail != nullptr)
            shared->userData.setProperty ("email", row.storedEmail, nullptr);

        LoginLayout form;
        form.setSize (200, 322);
        EXPECT_EQ (form.isSignUpMode(), row.signUp);
        EXPECT_EQ (form.userField.getText(), row.userText);
        EXPECT_EQ (form.emailField.isVisible(), row.signUp);
        EXPECT_EQ (form.confirmationField.isVisible(), row.signUp);
        EXPECT_EQ (form.submitButton.getButtonText(), row.signUp ? "Register" : "Login");
        EXPECT_EQ (form.passwordField.getText(), "password");
        EXPECT_EQ (form.emailField.getText(), row.signUp ? "email" : "ana@example.com");

        // Placeholders in italics; typed text plain; an emptied field gets its placeholder back.
        EXPECT_TRUE (form.passwordField.getFont().isItalic());
        form.userField.setText ("ana", juce::sendNotificationSync);
        EXPECT_FALSE (form.userField.getFont().isItalic());
        form.userField.setText ({}, juce::sendNotificationSync);
        // The placeholder that comes back is the same in both modes, unlike the "username" a
        // sign-up form opens with.
        EXPECT_EQ (form.userField.getText(), "username or email");
        EXPECT_TRUE (form.userField.getFont().isItalic());
    }
}

TEST_F (LoginForm, SignUpChecksTheFieldsBeforeSendingAnything)
{
    struct Row { const char* email; const char* user; const char* password; const char* confirmation; const char* message; };
    // The checks go in the order e-mail, user name, passwords, and the first that fails gives the
    // message. The first row is an untouched form and stops at the e-mail. In the last row the two
    // password placeholders differ from each other, so they are reported as a mismatch.
    const Row rows[] = {
        { "email",           "username",  "password", "password (confirm)", "Invalid Email" },
        { "ana@example",     "ana",       "pw",       "pw",                 "Invalid Email" },
        { "ana @example.com","ana",       "pw",       "pw",                 "Invalid Email" },
        { "ana@example.com", "username",  "pw",       "pw",                 "User Name Invalid" },
        { "ana@example.com", "ana b",     "pw",       "pw",                 "User Name Invalid" },
        { "ana@example.com", "ana$(x)",   "pw",       "pw",                 "User Name Invalid" },
        { "ana@example.com", "ana_2",     "pw1",      "pw2",                "Passwords Don't Match" },
        { "ana@example.com", "ana_2",     "password", "password (confirm)", "Passwords Don't Match" },
    };

    LoginLayout form;
    form.setSize (200, 322);
    ASSERT_TRUE (form.isSignUpMode());

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.message);
        // One form goes through all rows. Each refusal clears the passwords but keeps the user
        // name, so the fields are filled afresh every time.
        fill (form, row.email, row.user, row.password, row.confirmation);
        submit (form);
        EXPECT_EQ (getLastMessageWindowText(), row.message);
        EXPECT_TRUE (passwordsCleared (form));
        EXPECT_EQ (form.userField.getText(), row.user);
    }

    // None of the rows may reach the service, so the count covers the whole test.
    EXPECT_EQ (fake.count(), 0u);
}

TEST_F (LoginForm, RefusalsUnderEitherErrorKeyAreShownAndSignNobodyIn)
{
    for (const auto* key : { "error_message", "errorMessage" })
    {
        SCOPED_TRACE (key);
        fake.clearScripts();
        fake.script ("customer/login/", FakeService::Reply::error (key, "Wrong Password"));
        fake.script ("customer/register/", FakeService::Reply::error (key, "Email Taken"));
        // Requests add up over both keys, so the number so far is noted and must not have grown by
        // the end of this round.
        const auto before = fake.requestsTo ("registration/get_user_info/").size();

        LoginLayout form;
        form.setSize (200, 322);

        fill (form, "ana@example.com", "ana", "secret", "secret");
        submit (form);
        EXPECT_EQ (getLastMessageWindowText(), "Email Taken");

        form.loginTab.triggerClick();
        pumpMessages (20);
        // The refused sign-up has put the password placeholder back, so the password is typed
        // again for the login.
        form.userField.setText ("ana", juce::sendNotificationSync);
        form.passwordField.setText ("secret", juce::sendNotificationSync);
        submit (form);
        EXPECT_EQ (getLastMessageWindowText(), "Wrong Password");

        EXPECT_EQ (shared->getUserId(), -1);
        EXPECT_EQ (fake.requestsTo ("registration/get_user_info/").size(), before);
        EXPECT_TRUE (passwordsCleared (form));
        EXPECT_TRUE (productSettingsKept());
    }
}

TEST_F (LoginForm, WithoutAUsableReplyItIsANetworkError)
{
    fake.script ("customer/login/", FakeService::Reply::page (502, "<html>Bad Gateway</html>"));
    fake.script ("registration/get_user_info/", FakeService::Reply::empty());

    LoginLayout form;
    form.setSize (200, 322);
    form.loginTab.triggerClick();
    pumpMessages (20);
    // Nothing was typed, yet Login sends the request: unlike sign-up it does not hold back
    // placeholder text. The fields checked below therefore carry "username or email" and
    // "password" literally.
    submit (form);

    EXPECT_EQ (getLastMessageWindowText(), "Network Error");
    EXPECT_EQ (shared->getUserId(), -1);
    const auto login = fake.requestsTo ("customer/login/");
    ASSERT_EQ (login.size(), 1u);
    EXPECT_EQ (login[0].field ("email"), "username or email");
    EXPECT_EQ (login[0].field ("password"), "password");
}

TEST_F (LoginForm, AFailedSignInAsksTheServiceForNothingMore)
{
    // Replies that sign nobody in; none may lead to a request for the
    // signed-out placeholder's record.
    const std::pair<const char*, FakeService::Reply> replies[] = {
        { "an error page",         FakeService::Reply::page (502, "<html>Bad Gateway</html>") },
        { "an empty body",         FakeService::Reply::empty() },
        { "an empty object",       FakeService::Reply::json ("{}") },
        { "no account in it",      FakeService::Reply::json (R"({"ok": true})") },
        { "the placeholder",       FakeService::Reply::json (R"({"email": "signed-out@brevilon.invalid"})") },
        { "binary",                FakeService::Reply::hostile ("binary") },
        { "a top-level scalar",    FakeService::Reply::hostile ("topLevelScalar") },
    };

    for (const auto& [name, reply] : replies)
    {
        SCOPED_TRACE (name);
        fake.clearScripts();
        fake.script ("customer/login/", reply);
        // The service keeps counting from reply to reply, so each round checks for exactly one
        // login more than before.
        const auto logins = fake.requestsTo ("customer/login/").size();

        LoginLayout form;
        form.setSize (200, 322);
        fillLogin (form, "ana", "secret");
        submit (form);

        EXPECT_EQ (fake.requestsTo ("customer/login/").size(), logins + 1);
        // Well-formed JSON that names no account, or only the signed-out placeholder, is treated
        // like an unreadable reply.
        EXPECT_EQ (getLastMessageWindowText(), "Network Error");
        EXPECT_EQ (shared->getUserId(), -1);
        EXPECT_TRUE (form.submitButton.isEnabled());
    }

    // A stray request could still come after the form has finished, so the loop runs on for a
    // while before the list is checked for being empty.
    pumpMessages (200);
    EXPECT_TRUE (fake.requestsTo ("registration/get_user_info/").empty());
}

TEST_F (LoginForm, SignUpFillsInAMissingNameOnceAndSavesTheUserFileOnce)
{
    // The record has an empty name, which is what makes the form send one. The register reply also
    // carries a token, so that the test can check it is not kept.
    fake.script ("registration/get_user_info/",
                 FakeService::Reply::json (R"({"id": 9, "userId": 9, "email": "new@example.com", "name": "", "user_name": "newbie"})"));
    fake.script ("customer/register/", FakeService::Reply::json (R"({"id": 9, "email": "new@example.com", "token": "t0k"})"));

    LoginLayout form;
    form.setSize (200, 322);
    juce::ChangeBroadcaster* announced = nullptr;
    struct Listener : juce::ChangeListener
    {
        // A reference to the test's pointer, so the broadcaster seen in the callback is visible
        // outside and can end the wait.
        juce::ChangeBroadcaster*& seen;
        explicit Listener (juce::ChangeBroadcaster*& s) : seen (s) {}
        void changeListenerCallback (juce::ChangeBroadcaster* b) override { seen = b; }
    } listener (announced);
    form.addChangeListener (&listener);

    fill (form, "new@example.com", "newbie", "pass word", "pass word");
    submit (form);
    // Change messages are delivered asynchronously, so the announcement may come after the form
    // has stopped being busy.
    pumpMessagesUntil ([&] { return announced != nullptr; }, 20000);
    // The form is declared before the listener and outlives it, so the listener must be removed
    // first.
    form.removeChangeListener (&listener);

    EXPECT_EQ (announced, &form);
    EXPECT_EQ (shared->getUserId(), 9);
    EXPECT_EQ (shared->getUserName(), "newbie");

    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! fake.requestsTo ("registration/set_user_info/").empty(); }, 20000));
    // The first request has been seen; the extra time would let a second one show up before the
    // count is checked.
    pumpMessages (100);
    const auto sent = fake.requestsTo ("registration/set_user_info/");
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].field ("name"), "newbie");
    EXPECT_EQ (sent[0].field ("user_email"), "new@example.com");

    // Neither the password nor anything else of the reply but the account lands in the user data.
    const auto saved = shared->getUserDataFile().loadFileAsString();
    EXPECT_TRUE (shared->getUserDataFile().existsAsFile());
    EXPECT_FALSE (saved.contains ("pass word"));
    EXPECT_FALSE (shared->userData.hasProperty ("token"));
    EXPECT_FALSE (shared->userData.hasProperty ("password"));
    EXPECT_TRUE (passwordsCleared (form));
    EXPECT_TRUE (productSettingsKept());
}

// Signing in as a user does: clicks and keys in a real window.
TEST_F (LoginForm, SignInWithMouseAndKeyboardMasksThePasswordAndOpensTheAccount)
{
    DesktopInput input;
    if (! hasDisplay() || ! input.isAvailable())
        GTEST_SKIP() << "needs the test display";

    AccountUI account (nullptr);
    TestWindow window (account);
    auto& form = account.getLoginForm();
    ASSERT_TRUE (form.isShowing());

    input.click (DesktopInput::centreOf (form.loginTab));
    EXPECT_FALSE (form.isSignUpMode());

    input.click (DesktopInput::centreOf (form.userField));
    // The newline is the Return key, which ends the editing of the label, so its text can be read
    // on the next line.
    input.type ("Tester_1\n");
    EXPECT_EQ (form.userField.getText(), "Tester_1");

    input.click (DesktopInput::centreOf (form.passwordField));
    // The label has a text editor only while it is being edited, so this must come between the
    // click and the Return key.
    auto* editor = form.passwordField.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getPasswordCharacter(), (juce::juce_wchar) '*');
    input.type ("my password\n");
    EXPECT_EQ (form.passwordField.getText(), "my password");

    // A password containing the placeholder's word is masked, and drawn, like any other.
    EXPECT_FALSE (form.passwordField.getFont().isItalic());
    // "my password" has eleven characters and gives eleven asterisks.
    EXPECT_EQ (labelTextToShow (form.passwordField.getName(), form.passwordField.getText()), "***********");
    saveSnapshot (renderComponent (account), "account-form-typed");

    input.click (DesktopInput::centreOf (form.submitButton));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return account.getSelector().isVisible(); }, 20000));
    // The account pages can appear while the form is still working, so both are waited for before
    // the requests are counted.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! form.isBusy(); }, 20000));

    const auto login = fake.requestsTo ("customer/login/");
    ASSERT_EQ (login.size(), 1u);
    EXPECT_EQ (login[0].field ("email"), "Tester_1");
    EXPECT_EQ (login[0].field ("password"), "my password");
    // The form's request for the record by e-mail (the account pages ask by number).
    int byEmail = 0;
    // The service's answer, not the typed Tester_1, supplies this address. Counting every request
    // for the record would take in those of the account pages too.
    for (const auto& r : fake.requestsTo ("registration/get_user_info/"))
        if (r.field ("user_email") == "user@example.com")
            ++byEmail;
    EXPECT_EQ (byEmail, 1);

    EXPECT_EQ (shared->getUserId(), 7);
    EXPECT_FALSE (form.isVisible());
    EXPECT_TRUE (account.getViewport().isVisible());
    EXPECT_TRUE (passwordsCleared (form));
    EXPECT_TRUE (productSettingsKept());
    EXPECT_FALSE (shared->getUserDataFile().loadFileAsString().contains ("my password"));
}

TEST_F (LoginForm, TheMessageThreadGoesOnWhileTheServiceThinksAndASecondPressSendsNothing)
{
    auto held = FakeService::Reply::json (R"({"id": 7, "email": "user@example.com"})");
    // A held reply stays with the service until release is called, which keeps the form in the
    // middle of its request for as long as the test needs.
    held.held = true;
    fake.script ("customer/login/", held);

    LoginLayout form;
    form.setSize (200, 322);
    fillLogin (form, "tester", "secret");

    form.submitButton.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return fake.requestsTo ("customer/login/").size() == 1; }, 20000));
    EXPECT_TRUE (form.isBusy());
    EXPECT_FALSE (form.submitButton.isEnabled());
    // The passwords leave the screen as soon as the request is on its way, not only once the
    // answer has come.
    EXPECT_TRUE (passwordsCleared (form));

    form.submitButton.triggerClick();
    // The second press has to be handled while the first request is still open, so the messages
    // run before the reply is released.
    pumpMessages (100);
    fake.release();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! form.isBusy(); }, 20000));

    EXPECT_EQ (fake.requestsTo ("customer/login/").size(), 1u);
    EXPECT_EQ (shared->getUserId(), 7);
    EXPECT_TRUE (form.submitButton.isEnabled());
}
