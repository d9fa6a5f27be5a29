#pragma once

#include "content/API_Adaptor.h"
#include "core/MySharedData.h"
#include "editor/BV_TextEditor.h"
#include "editor/ColorShiftingComponent.h"
#include "screens/UserImageBox.h"

/** The "MY ACCOUNT" page of the account window: the signed-in user's
    picture, the user name beside the caption "Username" (editable) and a
    button that reads "Logout" while someone is signed in.

    It follows the shared user data: any change of it refreshes the page. On
    construction it asks the service for the user's record and takes the
    account keys of the reply into the user data; the headline and website
    fields show the latest value stored for them, by a reply or an edit
    elsewhere. An edit is committed when its field loses the keyboard focus
    (return, or a click beside it): the typed texts are taken first, then
    the changed ones stored, the user file written once, and only they are
    queued to the service.
    Logging out signs the user out (the products' settings stay), writes the
    file and tells the account window with a change message. Message thread
    only; nothing here waits for the service. */
class UserProfileLayout : public ColorShiftingComponent,
                          public juce::TextEditor::Listener,
                          public juce::Button::Listener,
                          public juce::ChangeListener,
                          public juce::ValueTree::Listener,
                          public juce::ChangeBroadcaster,
                          public juce::DeletedAtShutdown
{
public:
    UserProfileLayout();
    ~UserProfileLayout() override;

    /** Signed out: the name empty and disabled, "Login", nobody's picture;
        signed in: the user's name, "Logout", their picture. Then lays out. */
    void refreshLoginState();

    void paint (juce::Graphics&) override;
    void resized() override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

    UserImageBox& getPicture() noexcept         { return picture; }
    juce::TextButton& getLoginButton() noexcept { return loginButton; }
    juce::TextEditor& getNameField() noexcept   { return nameField; }
    juce::TextEditor& getHeadlineField() noexcept { return headlineField; }
    juce::TextEditor& getUrlField() noexcept    { return urlField; }
    API_Adaptor& getClient() noexcept           { return client; }

    static constexpr int minimumHeight = 200;

private:
    API_Adaptor client;
    juce::SharedResourcePointer<MySharedData> sharedData;
    UserImageBox picture;
    juce::TextButton loginButton { {} };
    juce::ValueTree userTree;
    BV_TextEditor nameField { "userName" }, headlineField { "userHeadline" }, urlField { "userURL" };

    /** Shows a stored value in a field that is not being edited. */
    void showStored (juce::TextEditor& field, int index, const juce::String& text);

    // The three texts as last shown from the user data or committed.
    juce::StringArray committed { "", "", "" };

    /** The area of the caption "Username" and its bars, left of the name field. */
    int captionLeft() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserProfileLayout)
};
