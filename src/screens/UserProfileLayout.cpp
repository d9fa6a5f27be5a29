#include "screens/UserProfileLayout.h"

#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"

namespace
{
    constexpr int margin = 10, top = 20, rowHeight = 20, captionWidth = 100, fieldHeight = 16;
    constexpr float pictureShare = 0.25f;
    constexpr juce::uint8 placeholderAlpha = 128;

    const juce::Identifier nameId ("name"), userNameId ("user_name"), headlineId ("headline"), urlId ("url"),
                           userHeadlineId ("userHeadline"), userUrlId ("userURL");
}

UserProfileLayout::UserProfileLayout()
    : userTree (sharedData->userData)
{
    userTree.addListener (this);

    loginButton.setButtonText ("Login");
    addAndMakeVisible (loginButton);
    loginButton.addListener (this);
    loginButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    addAndMakeVisible (picture);
    picture.loadImage();

    const auto placeholderColour = findSkinColour (*this, SkinPalette::textColourId).withAlpha (placeholderAlpha);
    const std::pair<juce::TextEditor*, const char*> fields[] = {
        { &nameField, "Your Name" }, { &headlineField, "Your headline!" }, { &urlField, "Your Website!" } };
    const juce::Identifier initialKeys[] = { nameId, headlineId, urlId };

    for (int i = 0; i < 3; ++i)
    {
        auto& field = *fields[i].first;
        addAndMakeVisible (field);
        field.setMultiLine (false);
        field.setTextToShowWhenEmpty (fields[i].second, placeholderColour);
        field.setText (userTree[initialKeys[i]].toString(), false);
        field.addListener (this);
        field.onReturnKey = [this] { grabKeyboardFocus(); };
    }

    setWantsKeyboardFocus (true);

    setRepaintsOnMouseActivity (true);
    toFront (false);

    client.addChangeListener (this);
    client.requestUserInfoById (sharedData->getUserId());

    refreshLoginState();
    committed = { nameField.getText(), headlineField.getText(), urlField.getText() };
}

UserProfileLayout::~UserProfileLayout()
{
    userTree.removeListener (this);
    client.removeChangeListener (this);
}

//==============================================================================
void UserProfileLayout::refreshLoginState()
{
    if (! sharedData->isLoggedIn())
    {
        nameField.setText ({}, false);
        committed.set (0, {});
        nameField.setEnabled (false);
        loginButton.setButtonText ("Login");
        picture.setUserId (-1);
    }
    else
    {
        nameField.setEnabled (true);

        // A field being edited keeps what the user is typing.
        if (! nameField.hasKeyboardFocus (true))
        {
            nameField.setText (sharedData->getUserName(), false);
            committed.set (0, nameField.getText());
        }

        picture.setUserId (sharedData->getUserId());
        loginButton.setButtonText ("Logout");
    }

    resized();
    repaint();
}

void UserProfileLayout::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // The headline and the website follow their latest value, whether a
    // reply of the service or an edit elsewhere (the author card) set it.
    if (property == headlineId || property == userHeadlineId)
        showStored (headlineField, 1, userTree[property].toString());
    else if (property == urlId || property == userUrlId)
        showStored (urlField, 2, userTree[property].toString());

    refreshLoginState();
}

void UserProfileLayout::showStored (juce::TextEditor& field, int index, const juce::String& text)
{
    // A field being edited keeps what the user is typing.
    if (field.hasKeyboardFocus (true))
        return;

    field.setText (text, false);
    committed.set (index, text);
}

void UserProfileLayout::textEditorFocusLost (juce::TextEditor&)
{
    if (! sharedData->isLoggedIn())
        return;

    // The texts are taken before anything is stored: each stored key
    // refreshes the page, which must not overwrite what the user typed.
    const auto name = nameField.getText();
    const auto headline = headlineField.getText();
    const auto website = urlField.getText();

    // Only the fields the user changed are stored and sent: a field that was
    // not touched never sends back an older value over a newer one.
    const juce::StringArray texts { name, headline, website };
    const auto changed = [&] (int i) { return texts[i] != committed[i]; };

    // Focus moving about without an edit changes nothing, and writes nothing.
    if (! changed (0) && ! changed (1) && ! changed (2))
        return;

    juce::ValueTree profile ("userInfo");
    {
        const juce::ScopedLock sl (sharedData->userDataLock);
        if (changed (0))
        {
            profile.setProperty (nameId, name, nullptr);
            userTree.setProperty (userNameId, name, nullptr).setProperty (nameId, name, nullptr);
        }
        if (changed (1))
        {
            profile.setProperty (headlineId, headline, nullptr);
            userTree.setProperty (userHeadlineId, headline, nullptr);
        }
        if (changed (2))
        {
            profile.setProperty (urlId, website, nullptr);
            userTree.setProperty (userUrlId, website, nullptr);
        }
    }

    committed = texts;

    // One atomic write of the user file per commit.
    sharedData->saveUserData();

    client.queueUserInfo (profile);
}

void UserProfileLayout::buttonClicked (juce::Button* button)
{
    if (button != &loginButton || ! sharedData->isLoggedIn())
        return;

    sharedData->logout();
    sharedData->saveUserData();
    sendChangeMessage();
}

void UserProfileLayout::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (client.getNumResults() > 9)
        client.purgeOldResults();

    const API_Adaptor::ResultList replies (client.results);
    const auto userInfo = API_Adaptor::endpoint ("registration/get_user_info/").toString (false);

    // Each reply is taken once, and only the newest counts. A reply that
    // arrives after a logout, or that names another account, brings nothing
    // back: it would sign the user in again.
    bool merged = false;

    for (int i = replies.size(); --i >= 0;)
    {
        const auto reply = API_Adaptor::getResultAt (replies, i);
        if (reply.url.toString (false) != userInfo)
            continue;

        client.removeHandledResult (reply);

        const auto signedInId = sharedData->getUserId();
        const auto forThisAccount = sharedData->isLoggedIn() && (int) reply.tree.getProperty ("id", signedInId) == signedInId;

        // Only the account's own keys of a reply reach the shared user data.
        if (! merged && forThisAccount)
            sharedData->mergeUserData (reply.tree);

        merged = true;
    }

    refreshLoginState();
}

//==============================================================================
int UserProfileLayout::captionLeft() const
{
    return picture.getRight() + margin;
}

void UserProfileLayout::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (h < minimumHeight)
    {
        setBounds (getX(), getY(), w, minimumHeight);
        return;
    }

    if (! sharedData->isLoggedIn())
        return;

    picture.setVisible (true);
    nameField.setVisible (true);

    const auto side = (int) ((float) w * pictureShare);
    picture.setBounds (margin, top, side, side);

    const auto left = captionLeft();
    nameField.setBounds (left + captionWidth, top + 2, w - left - 120, fieldHeight);
    loginButton.setBounds (2 * w / 3, side, w / 3 - margin, rowHeight);
}

void UserProfileLayout::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto py = picture.getY(), left = captionLeft();

    const auto control = findSkinColour (*this, SkinPalette::controlColourId).withRotatedHue (0.1f);
    g.setColour (control.withBrightness (juce::jmin (1.0f, control.getBrightness() * 0.8f)));
    g.fillRect (left, py, w - left - margin, rowHeight);
    g.fillRect (w / 2, py, w / 2 - margin, rowHeight);

    g.setColour (findSkinColour (*this, SkinPalette::textColourId));
    g.drawText ("Username", left + margin, py, captionWidth, rowHeight, juce::Justification::centredLeft, true);
}
