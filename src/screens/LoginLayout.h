#pragma once

#include "content/API_Adaptor.h"
#include "core/MySharedData.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The sign-in and sign-up form of the account window.

    Two tabs choose the mode (Sign Up or Login); four one-line fields take the
    e-mail address, the user name (or, to sign in, the name or e-mail), the
    password and its confirmation; one button submits. A field holds either
    its placeholder or what the user typed; whatever reads a field treats the
    placeholder as no input. The password fields are always masked (on screen
    by the skin, through their component names, and in their editors) and are
    emptied after every submit and whenever the form is shown again.

    Signing in and up go through the form's own web client: the message
    thread never waits for the service. While a request is under way the
    form takes no new submit. A merged reply is announced with a change
    message, to which the account window answers with its signed-in layout;
    the user's record is fetched after it, a missing display name filled in,
    and the user file written once. Outcomes are shown as message windows.
    Message thread only. */
class LoginLayout : public juce::Component,
                    public juce::ChangeBroadcaster,
                    private juce::Button::Listener,
                    private juce::Label::Listener,
                    private juce::ChangeListener
{
public:
    LoginLayout();
    ~LoginLayout() override;

    /** Shows the fields and the submit caption of the current mode. */
    void setMode();

    /** Untouched fields (holding their placeholder) in a faint italic, typed text plain. */
    void updateStyle();

    bool isSignUpMode() const noexcept { return signUpTab.getToggleState(); }

    /** True from a submit that reached the service until its last reply. */
    bool isBusy() const noexcept { return stage != Stage::idle; }

    void visibilityChanged() override;
    void resized() override;

    // Placeholders: what a field holds while the user has typed nothing.
    static constexpr const char* emailPlaceholder = "email";
    static constexpr const char* userPlaceholder = "username or email";
    static constexpr const char* userNamePlaceholder = "username";
    static constexpr const char* passwordPlaceholder = "password";
    static constexpr const char* confirmationPlaceholder = "password (confirm)";

    juce::Label emailField, userField, passwordField { "password" }, confirmationField { "password2" };
    juce::TextButton signUpTab { {} }, loginTab { {} }, submitButton { {} };

private:
    enum class Stage { idle, signingIn, signingUp, fetchingRecord };

    juce::SharedResourcePointer<MySharedData> sharedData;
    API_Adaptor client;
    Stage stage = Stage::idle;
    juce::String typedName;

    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void submitLogin();
    void submitSignUp();

    /** The error text of a refused reply ("error_message" or "errorMessage"); empty when none. */
    static juce::String errorOf (const juce::ValueTree& reply);

    /** The stored reply of the endpoint, taken out of the client's list; an
        invalid result (time 0) while it has not arrived. */
    API_Adaptor::Result takeReply (const juce::String& endpointPath);

    /** The login or sign-up reply has arrived. */
    void accountReplyArrived (const juce::ValueTree& reply);

    /** The user's record has arrived: merged, a missing name filled in, the file written. */
    void userRecordArrived (const juce::ValueTree& record);

    /** Back to idle: the form takes submits again; showMode refreshes the
        fields for the mode (after the user's record), otherwise they keep
        what the user typed. */
    void finish (bool showMode);

    /** The stored e-mail, or empty when none is stored (or only the signed-out placeholder). */
    juce::String storedEmail() const;

    /** Both password fields back to their placeholders. */
    void clearPasswords();

    static constexpr int rowHeight = 20, rowPitch = 30;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoginLayout)
};
