// API_Adaptor: sign-up, login, the user's record and profile.

#include "content/API_Adaptor.h"

#include "content/ServiceReply.h"
#include "editor/MessageWindow.h"

namespace
{
    constexpr int registerTimeoutMs = 6000;
    constexpr int loginTimeoutMs = 8000;
    constexpr int userInfoTimeoutMs = 6000;
    constexpr int setUserInfoTimeoutMs = 3000;
    constexpr int profileImageTimeoutMs = 10000;

    /** Posts now and converts the reply into a new tree of the given type. */
    juce::ValueTree postForTree (const juce::URL& url, int timeoutMs, const juce::Identifier& type)
    {
        return ServiceReply::read (API_Adaptor::postAndRead (url, timeoutMs), type).tree;
    }
}

juce::URL API_Adaptor::registrationAddress (const juce::String& email, const juce::String& userName, const juce::String& password)
{
    return endpoint ("customer/register/")
        .withParameter ("email", email)
        .withParameter ("password", password)
        .withParameter ("user_name", userName);
}

juce::URL API_Adaptor::loginAddress (const juce::String& email, const juce::String& password)
{
    return endpoint ("customer/login/")
        .withParameter ("email", email)
        .withParameter ("password", password);
}

juce::ValueTree API_Adaptor::registerCustomer (const juce::String& email, const juce::String& userName, const juce::String& password)
{
    return postForTree (registrationAddress (email, userName, password), registerTimeoutMs, "response");
}

juce::ValueTree API_Adaptor::login (const juce::String& email, const juce::String& password)
{
    return postForTree (loginAddress (email, password), loginTimeoutMs, "response");
}

bool API_Adaptor::queueRegistration (const juce::String& email, const juce::String& userName, const juce::String& password)
{
    if (getBaseAddress().isEmpty())
        return false;

    request (registrationAddress (email, userName, password), false);
    return true;
}

bool API_Adaptor::queueLogin (const juce::String& email, const juce::String& password)
{
    if (getBaseAddress().isEmpty())
        return false;

    request (loginAddress (email, password), false);
    return true;
}

juce::ValueTree API_Adaptor::requestUserInfoByEmail (const juce::String& email, bool waitForReply)
{
    const auto url = endpoint ("registration/get_user_info/").withParameter ("user_email", email);

    if (waitForReply)
        return postForTree (url, userInfoTimeoutMs, "userData");

    request (url, false);
    return {};
}

juce::ValueTree API_Adaptor::requestUserInfoById (int userId)
{
    if (userId > 0)
        request (endpoint ("registration/get_user_info/").withParameter ("user_id", juce::String (userId)), false);

    return {};
}

void API_Adaptor::setUserInfo (const juce::ValueTree& profile)
{
    auto url = endpoint ("registration/set_user_info/").withParameter ("user_email", getUserEmailText());

    for (int i = 0; i < profile.getNumProperties(); ++i)
    {
        const auto name = profile.getPropertyName (i);
        const auto text = profile[name].toString();
        if (text.isNotEmpty())
            url = url.withParameter (name.toString(), text);
    }

    postAndRead (url, setUserInfoTimeoutMs);
}

void API_Adaptor::uploadProfileImage (const juce::String& imagePath)
{
    const auto image = juce::File::isAbsolutePath (imagePath) ? juce::File (imagePath) : juce::File();
    const auto email = hasUserEmail() ? getUserEmailText() : juce::String ("none");
    const auto url = endpoint ("registration/upload_profile_image/")
                         .withFileToUpload ("profile_image", image, "image/jpeg")
                         .withParameter ("user_email", email);

    const auto reply = ServiceReply::read (postAndRead (url, profileImageTimeoutMs), "response");

    // Only a reply that parsed and carries no error is a success: an empty
    // body (offline, timed out) is a failed upload, not "Profile Updated".
    if (reply.succeeded())
    {
        showMessageWindow ("Profile Updated");
    }
    else if (reply.error.isNotEmpty())
    {
        showMessageWindow (reply.error);
        sendErrorEmail ("ERROR", "connection error " + reply.error);
    }
    else
    {
        showMessageWindow ("connection error");
        sendErrorEmail ("ERROR", "connection error trying to upload preset");
    }
}
