#pragma once

#include "editor/ColorShiftingComponent.h"
#include "screens/UserInfoBox.h"

/** The detail panel of the preset browser: one result entry's name, its tags
    as small rounded labels and its comments, with the card of its author
    below. With no entry it greets the user. Message thread only. */
class PropertiesBox : public ColorShiftingComponent
{
public:
    explicit PropertiesBox (juce::ValueTree entry = {});
    ~PropertiesBox() override;

    /** Shows another entry (kept as given, so later changes to it show at
        the next repaint). */
    void setItem (juce::ValueTree entry);
    juce::ValueTree getItem() const { return item; }

    UserInfoBox& getUserInfoBox() noexcept { return userInfoBox; }

    /** The author's account number of an entry: its "userId", else its
        "user_id"; -1 when it names none. A preset's own "id" is no author. */
    static int authorIdOf (const juce::ValueTree& entry);

    /** The entry's tags: split at blanks, a quoted phrase kept as one tag
        without its quotes, no empty ones. */
    static juce::StringArray tagsOf (const juce::ValueTree& entry);

    static constexpr const char* welcomeText = "Welcome to the Preset Browser! \n\n Search for the latest presets from Brevilon users worldwide!\n\n";

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::ValueTree item;
    UserInfoBox userInfoBox;

    void paintPresetInfo (juce::Graphics&);
    void paintBackground (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertiesBox)
};
