// API_Adaptor: sign-up, login, the user's record and profile.

#include "content/API_Adaptor.h"

#include "content/ServiceReply.h"
#include "editor/MessageWindow.h"

namespace
{
    // Milliseconds handed to postAndRead by the calls that wait. The queued variants of the same
    // requests pass none of these.
    constexpr int registerTimeoutMs = 6000;
    constexpr int loginTimeoutMs = 8000;
    constexpr int userInfoTimeoutMs = 6000;
    constexpr int setUserInfoTimeoutMs = 3000;
    constexpr int profileImageTimeoutMs = 10000;

    /** Posts now and converts the reply into a new tree of the given type. */
    juce::ValueTree postForTree (const juce::URL& url, int timeoutMs, const juce::Identifier& type)
    {
        // Only the tree is handed on. The error text that ServiceReply also extracts is dropped
        // here, so login and registerCustomer give their callers nothing but the tree to judge by.
        return ServiceReply::read (API_Adaptor::postAndRead (url, timeoutMs), type).tree;
    }
}

// Shared by registerCustomer and queueRegistration, so the waiting and the queued sign-up send the
// same fields.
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

// True means only that the request was handed over, not that the account exists. Without a base
// address nothing is queued and the caller gets false at once.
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

// Waiting, it returns the parsed "userData" tree after at most six seconds. Otherwise it returns
// an empty tree straight away, which then says nothing about success or failure.
juce::ValueTree API_Adaptor::requestUserInfoByEmail (const juce::String& email, bool waitForReply)
{
    const auto url = endpoint ("registration/get_user_info/").withParameter ("user_email", email);

    if (waitForReply)
        return postForTree (url, userInfoTimeoutMs, "userData");

    request (url, false);
    return {};
}

// The returned tree is empty in every case, as the request is never waited for. An id of zero or
// less sends nothing.
juce::ValueTree API_Adaptor::requestUserInfoById (int userId)
{
    if (userId > 0)
        request (endpoint ("registration/get_user_info/").withParameter ("user_id", juce::String (userId)), false);

    return {};
}

// Builds the address for both setUserInfo and queueUserInfo. The account comes from the signed-in
// state, and each profile property becomes a parameter under its own name.
juce::URL API_Adaptor::userInfoUrl (const juce::ValueTree& profile)
{
    auto url = endpoint ("registration/set_user_info/").withParameter ("user_email", getUserEmailText());

    for (int i = 0; i < profile.getNumProperties(); ++i)
    {
        const auto name = profile.getPropertyName (i);
        const auto text = profile[name].toString();
        // Empty values are left out: a profile with city "Oslo" and phone "" sends user_email and
        // city only. withParameter returns a new URL, hence the reassignment.
        if (text.isNotEmpty())
            url = url.withParameter (name.toString(), text);
    }

    return url;
}

// Blocks for up to three seconds and discards the reply, so the caller does not learn whether the
// profile was stored.
void API_Adaptor::setUserInfo (const juce::ValueTree& profile)
{
    postAndRead (userInfoUrl (profile), setUserInfoTimeoutMs);
}

void API_Adaptor::queueUserInfo (const juce::ValueTree& profile)
{
    if (getBaseAddress().isNotEmpty())
        enqueue (userInfoUrl (profile), formPostKind, {});
}

juce::URL API_Adaptor::profileImageUrl (const juce::File& image)
{
    // The service gets the literal "none" when no account is known, so the user_email field is
    // present either way.
    const auto email = hasUserEmail() ? getUserEmailText() : juce::String ("none");
    return endpoint ("registration/upload_profile_image/")
        .withFileToUpload ("profile_image", image, "image/jpeg")
        .withParameter ("user_email", email);
}

// Returns the message for the user first and the report for the error mail second; an empty report
// means success. A reply with the error "too large" gives "too large" and "connection error too
// large".
std::pair<juce::String, juce::String> API_Adaptor::judgeProfileImageReply (const juce::String& replyText)
{
    const auto reply = ServiceReply::read (replyText, "response");

    // Only a reply that parsed and carries no error is a success: an empty
    // body (offline, timed out) is a failed upload, not "Profile Updated".
    if (reply.succeeded())
        return { "Profile Updated", {} };

    if (reply.error.isNotEmpty())
        return { reply.error, "connection error " + reply.error };

    return { "connection error", "connection error trying to upload preset" };
}

void API_Adaptor::uploadProfileImage (const juce::String& imagePath)
{
    // juce::File expects an absolute path, so anything else is replaced by the empty File instead
    // of being passed to its constructor.
    const auto image = juce::File::isAbsolutePath (imagePath) ? juce::File (imagePath) : juce::File();
    const auto [message, report] = judgeProfileImageReply (postAndRead (profileImageUrl (image), profileImageTimeoutMs));

    showMessageWindow (message);
    if (report.isNotEmpty())
        sendErrorEmail ("ERROR", report);
}

// The empty text passed on without a service is judged as a failed upload, so the user still sees
// "connection error".
void API_Adaptor::queueProfileImage (const juce::File& image)
{
    // Without a service the upload fails at once, as the waiting one does.
    if (getBaseAddress().isEmpty())
        reportProfileImageReply ({});
    else
        enqueue (profileImageUrl (image), formPostKind, {});
}

// Does for a queued upload what the end of uploadProfileImage does for a waiting one, but the
// error report is queued too. Without a base address the message is still shown and the report is
// skipped.
void API_Adaptor::reportProfileImageReply (const juce::String& replyText)
{
    const auto [message, report] = judgeProfileImageReply (replyText);

    showMessageWindow (message);
    if (report.isNotEmpty() && getBaseAddress().isNotEmpty())
        enqueue (endpoint ("send_error_email/").withParameter ("subject", "ERROR").withParameter ("message", report), formPostKind, {});
}
