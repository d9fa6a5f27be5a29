/*
 * Runs a sign-up and login form from the typed fields to a merged user record. The tabs choose the
 * mode, submitLogin or submitSignUp queues a request, and stage tells changeListenerCallback which
 * reply to look for: first the account reply, then the full user record, after which finish
 * returns to idle. Placeholders are real field text, so styling and checking a field have to allow
 * for them. typedName carries the submitted name across the replies, and sharedData takes in what
 * they bring.
 */
#include "screens/LoginLayout.h"

#include "content/API_Adaptor.h"
#include "editor/BV_TextEditor.h"
#include "editor/MessageWindow.h"
#include "editor/SkinPalette.h"

#include <algorithm>

namespace
{
    constexpr int fontHeight = 12;
    const juce::uint32 tabColour = 0xff800080;
}

LoginLayout::LoginLayout()
{
    const auto email = storedEmail();
    const auto textColour = findColour (SkinPalette::textColourId);

    const auto setUpField = [this, textColour] (juce::Label& field, const juce::String& text)
    {
        field.setColour (juce::TextEditor::textColourId, textColour);
        field.setColour (juce::Label::outlineColourId, textColour);
        field.setText (text, juce::dontSendNotification);
        // A single click opens the editor, and losing the focus keeps what was typed instead of
        // discarding it.
        field.setEditable (true, false, false);
        field.addListener (this);
        addAndMakeVisible (field);
    };

    setUpField (emailField, email.isNotEmpty() ? email : juce::String (emailPlaceholder));
    setUpField (userField, userPlaceholder);
    setUpField (passwordField, passwordPlaceholder);
    setUpField (confirmationField, confirmationPlaceholder);

    for (auto* button : { &signUpTab, &loginTab, &submitButton })
    {
        button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (tabColour));
        button->addListener (this);
        addAndMakeVisible (button);
    }

    signUpTab.setButtonText ("Sign Up");
    loginTab.setButtonText ("Login");
    submitButton.setButtonText ("Login");

    // A stored e-mail means the user has an account here: Login mode.
    signUpTab.setToggleState (email.isEmpty(), juce::dontSendNotification);
    loginTab.setToggleState (email.isNotEmpty(), juce::dontSendNotification);

    client.addChangeListener (this);

    setMode();
    updateStyle();
}

LoginLayout::~LoginLayout()
{
    client.removeChangeListener (this);

    for (auto* field : { &emailField, &userField, &passwordField, &confirmationField })
        field->removeListener (this);
}

// The configured placeholder address counts as no e-mail, so callers need only test for an empty
// text.
juce::String LoginLayout::storedEmail() const
{
    const auto email = sharedData->getUserEmail();
    return email == sharedData->config.placeholderEmail ? juce::String() : email;
}

//==============================================================================
void LoginLayout::setMode()
{
    // A signed-in user gets the sign-up arrangement whichever tab is on, since signingIn needs
    // both a signed-out user and the Login tab.
    const auto signingIn = ! sharedData->isLoggedIn() && ! isSignUpMode();

    emailField.setVisible (! signingIn);
    confirmationField.setVisible (! signingIn);

    if (signingIn)
    {
        const auto email = storedEmail();
        // This overwrites a typed user name, so a refused request ends in finish (false), which
        // skips setMode and keeps the name.
        userField.setText (email.isNotEmpty() ? email : juce::String (userPlaceholder), juce::dontSendNotification);
        submitButton.setButtonText ("Login");
    }
    else
    {
        userField.setText (userNamePlaceholder, juce::dontSendNotification);
        submitButton.setButtonText ("Register");
    }

    resized();
}

void LoginLayout::updateStyle()
{
    const auto textColour = findColour (SkinPalette::textColourId);

    // Only an untouched field looks like one: a typed text that happens to
    // contain the word (a password with "password" in it) is plain input.
    const auto style = [textColour] (juce::Label& field, std::initializer_list<const char*> placeholders)
    {
        const auto text = field.getText();
        const auto isPlaceholder = std::any_of (placeholders.begin(), placeholders.end(), [&] (const char* p) { return text == p; });
        field.setFont (juce::Font ((float) fontHeight, isPlaceholder ? juce::Font::italic : juce::Font::plain));
        field.setColour (SkinPalette::textColourId, isPlaceholder ? textColour.withAlpha (0.5f) : textColour);
        field.setColour (juce::Label::textColourId, field.findColour (SkinPalette::textColourId));
    };

    style (emailField, { emailPlaceholder });
    style (userField, { userNamePlaceholder, userPlaceholder });
    style (passwordField, { passwordPlaceholder });
    style (confirmationField, { confirmationPlaceholder });
    repaint();
}

// An open editor is closed with its text discarded before the placeholder goes in. No notification
// is sent, so labelTextChanged does not run and each caller follows with updateStyle to bring back
// the placeholder look.
void LoginLayout::clearPasswords()
{
    passwordField.hideEditor (true);
    confirmationField.hideEditor (true);
    passwordField.setText (passwordPlaceholder, juce::dontSendNotification);
    confirmationField.setText (confirmationPlaceholder, juce::dontSendNotification);
}

// JUCE calls this on hiding as well as on showing, so typed passwords are dropped in both cases.
void LoginLayout::visibilityChanged()
{
    // Shown again (after a logout, say): nothing typed before may linger.
    clearPasswords();
    setMode();
    updateStyle();
    resized();
}

void LoginLayout::resized()
{
    if (sharedData->isLoggedIn())
        return;

    // Every field keeps its row in both modes: Login mode hides the e-mail and confirmation fields
    // but leaves their rows empty, so nothing moves when the tab changes.
    const auto w = getWidth(), half = w / 2;

    signUpTab.setBounds (0, 0, half, rowHeight);
    loginTab.setBounds (half, 0, half, rowHeight);
    emailField.setBounds (0, rowPitch, w, rowHeight);
    userField.setBounds (0, 2 * rowPitch, w, rowHeight);
    passwordField.setBounds (0, 3 * rowPitch, w, rowHeight);
    confirmationField.setBounds (0, 4 * rowPitch, w, rowHeight);
    submitButton.setBounds (0, 5 * rowPitch, w, rowHeight);
    submitButton.setVisible (true);
}

//==============================================================================
void LoginLayout::buttonClicked (juce::Button* button)
{
    if (button == &signUpTab || button == &loginTab)
    {
        signUpTab.setToggleState (button == &signUpTab, juce::dontSendNotification);
        loginTab.setToggleState (button == &loginTab, juce::dontSendNotification);
        setMode();
        updateStyle();
    }
    else if (button == &submitButton && ! isBusy())
    {
        if (isSignUpMode())
            submitSignUp();
        else
            submitLogin();
    }
}

void LoginLayout::labelTextChanged (juce::Label* field)
{
    if (field->getText().isEmpty())
    {
        // An emptied user field gets userPlaceholder even in sign-up mode, so submitSignUp and
        // userRecordArrived have to recognise both user placeholders.
        const char* placeholder = field == &emailField      ? emailPlaceholder
                                : field == &userField       ? userPlaceholder
                                : field == &passwordField   ? passwordPlaceholder
                                                            : confirmationPlaceholder;
        field->setText (placeholder, juce::dontSendNotification);
    }

    updateStyle();
}

void LoginLayout::editorShown (juce::Label* field, juce::TextEditor& editor)
{
    BV_TextEditor::stopPointerPoll (editor);
    // A Label makes a new editor for each edit, so the mask has to be set at every opening.
    if ((field == &passwordField || field == &confirmationField) && editor.getPasswordCharacter() != '*')
        editor.setPasswordCharacter ('*');
}

//==============================================================================
juce::String LoginLayout::errorOf (const juce::ValueTree& reply)
{
    // The service names its error either way; both are refusals.
    for (const auto* key : { "error_message", "errorMessage" })
        if (reply.hasProperty (key))
        {
            // An error that is present but empty still yields a text, because the caller takes an
            // empty return as no error.
            const auto text = reply[key].toString();
            return text.isNotEmpty() ? text : juce::String ("Request Failed");
        }

    return {};
}

void LoginLayout::submitLogin()
{
    const auto user = userField.getText();
    const auto password = passwordField.getText();
    clearPasswords();
    updateStyle();

    // Whoever was signed in is signed out first, whatever the outcome.
    sharedData->logout();
    typedName = user;

    if (! client.queueLogin (user, password))
    {
        showMessageWindow ("Network Error");
        return;
    }

    stage = Stage::signingIn;
    submitButton.setEnabled (false);
}

void LoginLayout::submitSignUp()
{
    const auto email = emailField.getText();
    const auto user = userField.getText();
    const auto password = passwordField.getText();
    const auto confirmation = confirmationField.getText();
    // Cleared ahead of the checks, so a refusal below costs the user both passwords but keeps the
    // e-mail and user name.
    clearPasswords();
    updateStyle();

    if (email.isEmpty() || ! email.containsChar ('@') || ! email.containsChar ('.') || email.containsChar (' '))
    {
        showMessageWindowAt (*this, "Invalid Email");
        return;
    }

    // The name must come back unchanged from makeValidIdentifier: one that it would alter is
    // refused, not quietly corrected.
    if (user.isEmpty() || user == userNamePlaceholder || user == userPlaceholder
        || MySharedData::makeValidIdentifier (user) != user)
    {
        showMessageWindowAt (*this, "User Name Invalid");
        return;
    }

    // Untouched fields hold two different placeholders, so an empty password stops here.
    if (password != confirmation)
    {
        showMessageWindowAt (*this, "Passwords Don't Match");
        return;
    }

    typedName = user;

    if (! client.queueRegistration (email, user, password))
    {
        showMessageWindow ("Network Error");
        return;
    }

    stage = Stage::signingUp;
    submitButton.setEnabled (false);
}

//==============================================================================
API_Adaptor::Result LoginLayout::takeReply (const juce::String& endpointPath)
{
    // A timeMs of 0 means that no reply from this endpoint is there yet, and the caller tests it
    // the same way. Removing a reply once read also keeps the next change message from handling it
    // twice.
    const auto reply = client.getResult (API_Adaptor::endpoint (endpointPath));

    // The request's address carries the password: nothing keeps it once read.
    if (reply.timeMs != 0)
        client.removeResult (reply);

    return reply;
}

void LoginLayout::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The message does not say which request it is about, so the stage picks the endpoint. Without
    // a matching reply the stage stays as it is and the next message tries again; while idle,
    // nothing is taken.
    if (stage == Stage::signingIn || stage == Stage::signingUp)
    {
        const auto reply = takeReply (stage == Stage::signingIn ? "customer/login/" : "customer/register/");
        if (reply.timeMs != 0)
            accountReplyArrived (reply.tree);
    }
    else if (stage == Stage::fetchingRecord)
    {
        const auto reply = takeReply ("registration/get_user_info/");
        if (reply.timeMs != 0)
            userRecordArrived (reply.tree);
    }
}

void LoginLayout::accountReplyArrived (const juce::ValueTree& reply)
{
    if (const auto error = errorOf (reply); error.isNotEmpty())
    {
        // Refused: the form stays as the user filled it (passwords aside).
        showMessageWindow (error);
        finish (false);
        return;
    }

    // A failed sign-in (an empty or unreadable body, a page of the wrong
    // kind) asks for nothing more, and the record is asked for by the
    // account's own address, never by the signed-out placeholder.
    if (reply.getNumProperties() > 0 || reply.getNumChildren() > 0)
    {
        sharedData->mergeUserData (reply);

        const auto email = sharedData->getUserEmail().trim();
        if (email.isNotEmpty() && ! email.equalsIgnoreCase (sharedData->config.placeholderEmail))
        {
            showMessageWindow ("Success!!");
            sendChangeMessage();

            // finish is not called on this path: the sign-in is only half done, and finish would
            // clear typedName, which userRecordArrived still needs.
            stage = Stage::fetchingRecord;
            client.requestUserInfoByEmail (email, false);
            return;
        }
    }

    showMessageWindow ("Network Error");
    finish (false);
}

void LoginLayout::userRecordArrived (const juce::ValueTree& record)
{
    if (! record.hasProperty ("userId"))
    {
        // What the account reply merged is kept, so if that already signed the user in, the save
        // below still runs.
        showMessageWindow ("Network Error");
    }
    else
    {
        // The record may be what signs the user in (a login reply without
        // "id"): the account window is told once it has merged too.
        sharedData->mergeUserData (record);
        sendChangeMessage();

        // An account without a display name gets the name the user signed in
        // with; an e-mail address or an untouched field is no name to publish.
        if (record["name"].toString().isEmpty())
        {
            const auto isName = typedName.isNotEmpty() && ! typedName.containsChar ('@')
                                && typedName != userPlaceholder && typedName != userNamePlaceholder;
            // A typed "beatmaker" becomes the name, while a user who typed an e-mail address gets
            // the record's "user_name". If that is empty too, nothing is stored or sent.
            const auto name = isName ? typedName : record["user_name"].toString();

            if (name.isNotEmpty())
            {
                // The name goes into the local data at once and then to the service. That
                // request's reply is not waited for: finish sets the stage to idle, in which
                // changeListenerCallback takes nothing.
                sharedData->mergeUserData (juce::ValueTree ("userData").setProperty ("name", name, nullptr));
                client.queueUserInfo (juce::ValueTree ("userInfo").setProperty ("name", name, nullptr));
            }
        }
    }

    // One write of the shared file for the whole sign-in.
    if (sharedData->isLoggedIn())
        sharedData->saveUserData();

    finish (true);
}

// With showMode the form is arranged anew for the current login state, which replaces the user
// field's text; without it the fields stay as they are for another try. typedName is cleared
// either way, so it never outlives its own attempt here.
void LoginLayout::finish (bool showMode)
{
    stage = Stage::idle;
    typedName.clear();
    submitButton.setEnabled (true);

    if (showMode)
        setMode();

    updateStyle();
}
