#pragma once

#include "core/MySharedData.h"
#include "editor/ColorShiftingComponent.h"
#include "platform/ExternalLauncher.h"
#include "screens/UserImageBox.h"

/** A compact strip for the signed-in user: the profile picture, the user's
    name and balance, a button "X" that signs out and a button that opens the
    user's account page of the web site. Signed out it shows one button,
    "Login" (an e-mail is stored) or "Sign Up", which opens the account window
    through the editor's top bar it sits in.

    It follows the shared user data: any change of it lays the strip out
    again, so signing in or out anywhere updates it. Signing out here keeps
    the products' settings in the user data, as everywhere. The account page
    opens through the external launcher, never through a shell. Message
    thread only. */
class UserLayoutStrip : public ColorShiftingComponent,
                        public juce::Button::Listener,
                        public juce::ValueTree::Listener
{
public:
    UserLayoutStrip();
    ~UserLayoutStrip() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    UserImageBox& getPicture() noexcept            { return picture; }
    juce::TextButton& getMainButton() noexcept     { return mainButton; }
    juce::Button& getAccountPageButton() noexcept  { return accountPageButton; }

    /** "$" and the whole part of the balance (cut off, not rounded). */
    static juce::String balanceText (float balance);

    /** The user's page of the web site: the service's "customer/view". */
    static juce::URL accountPage();

    /** The smallest size at which the name and balance are drawn. */
    static constexpr int minimumTextWidth = 100, minimumTextHeight = 30;

private:
    UserImageBox picture;
    juce::TextButton mainButton { {} };
    juce::DrawableButton accountPageButton { "account page", juce::DrawableButton::ImageOnButtonBackground };
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::SharedResourcePointer<ExternalLauncher> launcher;
    juce::ValueTree userTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserLayoutStrip)
};
