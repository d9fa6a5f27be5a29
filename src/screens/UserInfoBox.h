#pragma once

#include "content/API_Adaptor.h"
#include "core/MySharedData.h"
#include "editor/BV_TextEditor.h"
#include "editor/ColorShiftingComponent.h"
#include "screens/UserImageBox.h"

/** A small card for one account of the web service: its picture beside its
    name, headline and website. It shows a tree its owner hands over, or the
    service's reply to a user id. The fields can be edited only on the
    signed-in user's own card; an edited field is kept in the user data and
    sent to the service when it loses the keyboard focus. Message thread only. */
class UserInfoBox : public ColorShiftingComponent,
                    public juce::TextEditor::Listener,
                    public juce::ChangeListener
{
public:
    UserInfoBox();
    ~UserInfoBox() override;

    /** Shows the tree (kept as given, not copied): "label_name" or "name",
        "headline", "url" ("-" for each one missing) and the picture of "id". */
    void setInfo (juce::ValueTree info);

    /** Asks the service for the account's info, which the card then shows;
        nothing for ids below 0. */
    void requestUserInfo (int userId);

    /** Enables the fields only on the signed-in user's own card. */
    void updateEditability();

    /** The text a field shows for a missing value; never sent or stored. */
    static constexpr const char* placeholder = "-";

    juce::TextEditor& getNameField() noexcept     { return nameField; }
    juce::TextEditor& getHeadlineField() noexcept { return headlineField; }
    juce::TextEditor& getWebsiteField() noexcept  { return websiteField; }
    UserImageBox& getPicture() noexcept           { return picture; }
    API_Adaptor& getClient() noexcept             { return adaptor; }
    juce::ValueTree getInfo() const               { return info; }

    void textEditorFocusLost (juce::TextEditor&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    API_Adaptor adaptor;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::ValueTree info;
    UserImageBox picture;
    BV_TextEditor nameField { "userName" }, headlineField { "userHeadline" }, websiteField { "userURL" };

    // The texts the fields were last given: only a field whose text differs
    // from it has been edited by the user.
    juce::String shownName, shownHeadline, shownWebsite;

    // The account whose info was asked for last; replies about anyone else
    // (an earlier request answered late) are ignored. -1 after setInfo.
    int requestedId = -1;

    void showFieldText (juce::TextEditor& field, juce::String& shown, const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserInfoBox)
};
