/*
 * Shows one account as a card and sends back what its owner edits. Data comes in through setInfo,
 * either straight from the caller or from a service reply that requestUserInfo asked for and
 * changeListenerCallback matched by id. setInfo records each text it puts into a field, and
 * textEditorFocusLost later compares the fields with those records to find the edits. Code that
 * sets a field's text must therefore go through showFieldText, or the text would pass for
 * something the user typed.
 */
#include "screens/UserInfoBox.h"

#include "editor/PaintHelpers.h"
#include "screens/ScreenReplies.h"

namespace
{
    constexpr int panelColourId = 10001;
    constexpr int textColourId = 10006;
    constexpr int purgeFromReplies = 10;
    constexpr int tallCardHeight = 90;

    juce::String textOr (const juce::ValueTree& tree, const juce::Identifier& key)
    {
        // A property that exists but is empty stays empty; the placeholder stands in only for a
        // missing one.
        return tree.hasProperty (key) ? tree[key].toString() : juce::String (UserInfoBox::placeholder);
    }
}

UserInfoBox::UserInfoBox()
{
    // The picture box starts out on the signed-in user, so the new card sets it to nobody until
    // setInfo names an account.
    picture.setUserId (-1);
    addAndMakeVisible (picture);

    for (auto* field : { &nameField, &headlineField, &websiteField })
    {
        addAndMakeVisible (field);
        field->setTextToShowWhenEmpty ({}, findSkinColour (*this, textColourId).withAlpha ((juce::uint8) 128));
        field->setText ({}, false);
        field->addListener (this);
        field->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        field->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    }

    setAlwaysOnTop (true);
    setRepaintsOnMouseActivity (true);
    toFront (false);

    adaptor.addChangeListener (this);
    setVisible (true);
    updateEditability();
}

UserInfoBox::~UserInfoBox()
{
    adaptor.removeChangeListener (this);
}

void UserInfoBox::showFieldText (juce::TextEditor& field, juce::String& shown, const juce::String& text)
{
    // The record and the field change together; the false keeps the editor from sending a change
    // message.
    shown = text;
    field.setText (text, false);
}

void UserInfoBox::setInfo (juce::ValueTree newInfo)
{
    info = newInfo;
    // Ends the wait for a reply, so an answer still under way cannot replace the tree just given.
    requestedId = -1;

    showFieldText (nameField, shownName, textOr (info, info.hasProperty ("label_name") ? "label_name" : "name"));
    showFieldText (headlineField, shownHeadline, textOr (info, "headline"));
    showFieldText (websiteField, shownWebsite, textOr (info, "url"));

    picture.setUserId ((int) info.getProperty ("id", -1));
    updateEditability();
}

void UserInfoBox::updateEditability()
{
    const auto signedInId = sharedData->getUserId();
    // Both ids fall back to -1 when unknown, so without the first test a signed-out user could
    // edit a card that has no "userId".
    const auto editable = signedInId != -1 && signedInId == (int) info.getProperty ("userId", -1);

    for (auto* field : { &nameField, &headlineField, &websiteField })
        field->setEnabled (editable);

    // An empty field is hidden from visitors but stays visible to the owner, who could not fill it
    // in otherwise.
    headlineField.setVisible (editable || headlineField.getText().isNotEmpty());
    websiteField.setVisible (editable || websiteField.getText().isNotEmpty());
}

void UserInfoBox::requestUserInfo (int userId)
{
    if (userId < 0)
        return;

    // A newer request replaces the older id, so the answer to the older one no longer matches.
    requestedId = userId;
    adaptor.requestUserInfoById (userId);
}

void UserInfoBox::textEditorFocusLost (juce::TextEditor&)
{
    // Only fields the user changed are stored and sent; the placeholder
    // stands for "unknown" and never overwrites what the service holds.
    juce::ValueTree edits ("userInfo");
    auto userData = sharedData->getUserTree();

    // Checks one field and, if it was edited, stores it under the user data's key and the
    // service's key, which differ: "user_name" here is "name" there. Updating the record at once
    // means that a second loss of focus sends nothing again. With "DJ" recorded, typing "DJ A"
    // gives one edit, while typing "-" gives none.
    const auto take = [&] (juce::TextEditor& field, juce::String& shown, const char* userKey, const char* serviceKey)
    {
        const auto text = field.getText();
        if (text == shown || text == placeholder)
            return;

        shown = text;
        userData.setProperty (userKey, text, nullptr);
        edits.setProperty (serviceKey, text, nullptr);
    };

    // The editor that lost focus is not looked at; the three fields are compared each time.
    take (nameField, shownName, "user_name", "name");
    take (headlineField, shownHeadline, "userHeadline", "headline");
    take (websiteField, shownWebsite, "userURL", "url");

    if (edits.getNumProperties() == 0)
        return;

    sharedData->saveUserData();

    // An emptied field is kept here only: the service ignores empty fields.
    for (int i = 0; i < edits.getNumProperties(); ++i)
        if (edits[edits.getPropertyName (i)].toString().isNotEmpty())
            return adaptor.queueUserInfo (edits);
}

void UserInfoBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &adaptor)
        return;

    const auto replies = ScreenReplies::take (adaptor, purgeFromReplies);

    for (int i = replies.size(); --i >= 0;)
    {
        const auto reply = API_Adaptor::getResultAt (replies, i);
        if (! ScreenReplies::isReplyOf (reply, "registration/get_user_info/"))
            continue;

        if (requestedId > 0 && ScreenReplies::requestField (reply, "user_id") == juce::String (requestedId))
        {
            // The local reply is a copy, so its tree can still be used after the stored one is
            // removed. Left in place, it would be gone through again at the next announcement.
            adaptor.removeResult (reply);
            setInfo (reply.tree);
        }

        return;
    }

    repaint();
}

void UserInfoBox::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (h >= tallCardHeight)
    {
        // At 300 x 90 the picture is 82 square at 4, so the fields start at 86 + 4 = 90 and are
        // 300 - 4 - 82 - 9 = 205 wide, ending 5 short of the right edge.
        picture.setBounds (4, 4, h - 8, h - 8);
        const auto x = picture.getRight() + 4;
        const auto width = w - picture.getX() - picture.getWidth() - 9;
        nameField.setBounds (x, picture.getY(), width, 20);
        headlineField.setBounds (x, picture.getY() + 25, width, 20);
        websiteField.setBounds (x, picture.getY() + 50, width, 20);
        websiteField.setVisible (false);
    }
    else
    {
        // The low card places the picture and name alone: at 200 x 40 the name starts at 44 and is
        // 200 - 40 - 8 = 152 wide.
        picture.setBounds (0, 0, h, h);
        nameField.setBounds (h + 4, 4, w - h - 8, h - 8);
    }
}

void UserInfoBox::paint (juce::Graphics& g)
{
    g.fillAll (findSkinColour (*this, panelColourId));
}
