/*
 * Builds one service address by adding a parameter for each non-empty property; withParameter
 * returns a new URL, so each pass assigns its result back to url.
 */
#include "screens/ProfileChange.h"

void queueProfileChange (API_Adaptor& client, const juce::String& userEmail, const juce::ValueTree& profile)
{
    auto url = API_Adaptor::endpoint ("registration/set_user_info/").withParameter ("user_email", userEmail);

    for (int i = 0; i < profile.getNumProperties(); ++i)
    {
        const auto name = profile.getPropertyName (i);
        if (const auto text = profile[name].toString(); text.isNotEmpty())
            url = url.withParameter (name.toString(), text);
    }

    client.request (url, false);
}
