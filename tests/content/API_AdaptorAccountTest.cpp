/*
 * Checks what API_Adaptor sends for sign-up, login, user records, profile fields and profile
 * images, and what its caller gets back. A table drives the first test: each row prepares the fake
 * service, makes its call, and gives the expected request, result, message window and error
 * report. The signed-in user, the scripts and the last message outlive a row, so the loop resets
 * them before the row's own setup runs. Requests pile up in the fake service, which is why counts
 * are taken before the call and compared afterwards. The second test points the client at a
 * plain-HTTP address and expects login and sign-up to give up quickly with nothing sent.
 */
#include "content/WebClientFixture.h"

#include "editor/MessageWindow.h"

#include <functional>

namespace
{
    /** A tree as "type:key=value,..." in its own order, for compact expectations. */
    std::string describe (const juce::ValueTree& tree)
    {
        // Kept apart from a valid tree without properties, which gives its type and a colon, as in
        // "response:". The rows for empty and HTML replies depend on that difference.
        if (! tree.isValid())
            return "invalid";

        auto text = tree.getType().toString() + ":";
        // The comma goes before each property but the first, so two properties give "type:a=1,b=2"
        // with no trailing comma.
        for (int i = 0; i < tree.getNumProperties(); ++i)
            text << (i > 0 ? "," : "") << tree.getPropertyName (i).toString() << "=" << tree[tree.getPropertyName (i)].toString();
        return text.toStdString();
    }

    // For replies with more properties than a row cares about: just the type and one value, as in
    // "response:7". A missing key leaves the part after the colon empty.
    std::string keyOf (const juce::ValueTree& tree, const char* key)
    {
        return (tree.getType().toString() + ":" + tree[key].toString()).toStdString();
    }
}

TEST_F (WebClientTest, AccountRequests)
{
    const auto image = userSupportFolder.getChildFile ("portrait.jpg");
    // The folder has to exist before the file can be written into it.
    image.getParentDirectory().createDirectory();
    // These bytes come back as the value of the "profile_image" field, which shows that the file's
    // content is sent and not its path.
    image.replaceWithText ("JPEG bytes");

    // The request lists method, path, field names and field values. A row may name fields without
    // giving their values, as the refused logins do, where the reply is the point.
    struct Row
    {
        const char* name;
        std::function<void()> setup;
        std::function<std::string (API_Adaptor&)> act;  ///< the caller's result, compactly
        RequestShape request;                           ///< path empty: nothing may be sent
        std::string result;
        std::string message = "";                       ///< the last message window
        bool errorReport = false;
    };

    // Calls that wait return the parsed reply, while queued ones return an invalid tree although
    // their request still goes out. That is why the same user record gives "userData:7" in one row
    // and "invalid" in the next. The numbers 0 and -1 both stand for nobody signed in and must
    // send nothing.
    const Row rows[] = {
        { "sign-up",
          [] {},
          [] (API_Adaptor& c) { return keyOf (c.registerCustomer ("ana@example.com", "ana", "s3cret&pass"), "id"); },
          { "POST", "customer/register/", { "email", "password", "user_name" },
            { { "email", "ana@example.com" }, { "password", "s3cret&pass" }, { "user_name", "ana" } } },
          "response:7" },

        { "sign-up refused: the error reaches the caller",
          [this] { fake.script ("customer/register/", FakeService::Reply::error ("error_message", "Email Taken")); },
          [] (API_Adaptor& c) { return describe (c.registerCustomer ("ana@example.com", "ana", "pw")); },
          { "POST", "customer/register/", { "email", "password", "user_name" }, {} },
          "response:error_message=Email Taken" },

        { "login",
          [] {},
          [] (API_Adaptor& c) { return keyOf (c.login ("ana", "pw"), "email"); },
          { "POST", "customer/login/", { "email", "password" }, { { "email", "ana" }, { "password", "pw" } } },
          "response:user@example.com" },

        { "login refused under the other error key",
          [this] { fake.script ("customer/login/", FakeService::Reply::error ("errorMessage", "Wrong Password")); },
          [] (API_Adaptor& c) { return describe (c.login ("ana", "pw")); },
          { "POST", "customer/login/", { "email", "password" }, {} },
          "response:errorMessage=Wrong Password" },

        { "login, empty reply: a valid, empty tree",
          [this] { fake.script ("customer/login/", FakeService::Reply::empty()); },
          [] (API_Adaptor& c) { return describe (c.login ("ana", "pw")); },
          { "POST", "customer/login/", { "email", "password" }, {} },
          "response:" },

        { "login, HTML error page: a valid, empty tree",
          [this] { fake.script ("customer/login/", FakeService::Reply::page (502, "<html>Bad Gateway</html>")); },
          [] (API_Adaptor& c) { return describe (c.login ("ana", "pw")); },
          { "POST", "customer/login/", { "email", "password" }, {} },
          "response:" },

        { "user record by e-mail, waiting",
          [] {},
          [] (API_Adaptor& c) { return keyOf (c.requestUserInfoByEmail ("ana@example.com", true), "userId"); },
          { "POST", "registration/get_user_info/", { "user_email" }, { { "user_email", "ana@example.com" } } },
          "userData:7" },

        { "user record by e-mail, queued",
          [] {},
          [] (API_Adaptor& c) { return describe (c.requestUserInfoByEmail ("ana@example.com", false)); },
          { "POST", "registration/get_user_info/", { "user_email" }, { { "user_email", "ana@example.com" } } },
          "invalid" },

        { "user record by number",
          [] {},
          [] (API_Adaptor& c) { return describe (c.requestUserInfoById (42)); },
          { "POST", "registration/get_user_info/", { "user_id" }, { { "user_id", "42" } } },
          "invalid" },

        { "user record for nobody signed in: nothing sent",
          [] {},
          [] (API_Adaptor& c) { c.requestUserInfoById (0); return describe (c.requestUserInfoById (-1)); },
          {}, "invalid" },

        { "profile fields: only those with a text, in order",
          [] { signIn ("ana@example.com"); },
          [] (API_Adaptor& c)
          {
              // The empty "headline" must be missing from the request but still be in the tree
              // afterwards. Describing the tree after the call shows that setUserInfo leaves its
              // argument as it was.
              juce::ValueTree profile ("profile");
              profile.setProperty ("name", "Ana", nullptr).setProperty ("headline", "", nullptr).setProperty ("url", "https://ana.example", nullptr);
              c.setUserInfo (profile);
              return describe (profile);
          },
          { "POST", "registration/set_user_info/", { "user_email", "name", "url" },
            { { "user_email", "ana@example.com" }, { "name", "Ana" }, { "url", "https://ana.example" } } },
          "profile:name=Ana,headline=,url=https://ana.example" },

        { "profile image",
          [] { signIn ("ana@example.com"); },
          [image] (API_Adaptor& c) { c.uploadProfileImage (image.getFullPathName()); return std::string(); },
          { "POST", "registration/upload_profile_image/", { "user_email", "profile_image" },
            { { "user_email", "ana@example.com" }, { "profile_image", "JPEG bytes" } } },
          "", "Profile Updated" },

        { "profile image without an account address",
          [] {},
          [image] (API_Adaptor& c) { c.uploadProfileImage (image.getFullPathName()); return std::string(); },
          { "POST", "registration/upload_profile_image/", { "user_email", "profile_image" }, { { "user_email", "none" } } },
          "", "Profile Updated" },

        { "profile image refused (errorMessage)",
          [this] { fake.script ("registration/upload_profile_image/", FakeService::Reply::error ("errorMessage", "Image Too Large")); },
          [image] (API_Adaptor& c) { c.uploadProfileImage (image.getFullPathName()); return std::string(); },
          { "POST", "registration/upload_profile_image/", { "user_email", "profile_image" }, {} },
          "", "Image Too Large", true },

        { "profile image refused (error_message)",
          [this] { fake.script ("registration/upload_profile_image/", FakeService::Reply::error ("error_message", "Not Allowed")); },
          [image] (API_Adaptor& c) { c.uploadProfileImage (image.getFullPathName()); return std::string(); },
          { "POST", "registration/upload_profile_image/", { "user_email", "profile_image" }, {} },
          "", "Not Allowed", true },

        { "profile image, empty reply: a failure, never \"Profile Updated\"",
          [this] { fake.script ("registration/upload_profile_image/", FakeService::Reply::empty()); },
          [image] (API_Adaptor& c) { c.uploadProfileImage (image.getFullPathName()); return std::string(); },
          { "POST", "registration/upload_profile_image/", { "user_email", "profile_image" }, {} },
          "", "connection error", true },

        { "profile image, HTML reply",
          [this] { fake.script ("registration/upload_profile_image/", FakeService::Reply::hostile ("html")); },
          [image] (API_Adaptor& c) { c.uploadProfileImage (image.getFullPathName()); return std::string(); },
          { "POST", "registration/upload_profile_image/", { "user_email", "profile_image" }, {} },
          "", "connection error", true },
    };

    // One pass per row, in the order reset, setup, counts, call, checks. Setup must follow the
    // reset, or its sign-in and scripted reply would be wiped out.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The user is shared by all clients through a static call, so a sign-in from an earlier
        // row would otherwise last. The row without an account address relies on this to see
        // "none" sent.
        API_Adaptor::setUserTree (juce::ValueTree ("userData"));
        // A scripted refusal must not answer the next row that asks the same path.
        fake.clearScripts();
        row.setup();
        // Empties the remembered text, so a row that expects no message does not see the one from
        // the row before.
        showMessageWindow ({});

        const auto before = fake.count();
        // Several rows use the same path, such as "customer/login/", so the number already seen
        // tells nextRequestTo which request belongs to this row.
        const auto pathBefore = fake.requestsTo (row.request.path).size();
        const auto reportsBefore = fake.requestsTo ("send_error_email/").size();
        // A new client for each row, so stored results and queued requests start from nothing.
        API_Adaptor client;

        EXPECT_EQ (row.act (client), row.result);

        // Searching backwards from position 0 can match at the very start alone, so this tests for
        // a prefix: "customer/login/" passes and "registration/set_user_info/" does not.
        if (row.request.path.rfind ("customer/", 0) == 0)
        {
            EXPECT_EQ (client.getNumResults(), 0) << "a password is kept nowhere";
            EXPECT_EQ (client.requests.size(), 0);
        }

        if (row.request.path.empty())
        {
            // A request sent from a queue would go out late, so messages run for 200 ms before the
            // count is trusted to be unchanged.
            pumpMessages (200);
            EXPECT_EQ (fake.count(), before) << "nothing sent";
            continue;
        }

        const auto seen = nextRequestTo (row.request.path, pathBefore);
        expectShape (seen, row.request);
        EXPECT_TRUE (seen.query.empty()) << "fields travel in the body, never in the address";
        EXPECT_EQ (getLastMessageWindowText().toStdString(), row.message);

        const auto reports = fake.requestsTo ("send_error_email/");
        // Compared as two truths, so a report that nobody expected fails the row just as a missing
        // one does.
        EXPECT_EQ (reports.size() > reportsBefore, row.errorReport);
        // The expectation above does not stop the test, so the size is checked again before back()
        // is used on what may be an empty list.
        if (row.errorReport && reports.size() > reportsBefore)
        {
            EXPECT_EQ (reports.back().field ("subject"), "ERROR");
            // The report's wording differs from the window's. "Image Too Large" is reported as
            // "connection error Image Too Large", while a plain "connection error" gains " trying
            // to upload preset" instead of being doubled.
            EXPECT_EQ (reports.back().field ("message"),
                       row.message == "connection error" ? "connection error trying to upload preset" : "connection error " + row.message);
        }
    }
}

TEST_F (WebClientTest, PasswordsGoOnlyToASecureServiceInTheBody)
{
    // A plain-HTTP service that is not this machine: nothing leaves at all.
    auto insecure = fake.config();
    // The rest of the fake service's settings stay in place. Names under "invalid" are reserved
    // and never resolve, so even a client that did try could reach no real server.
    insecure.serviceBaseUrl = "http://service.invalid/api/";
    API_Adaptor::setServiceConfig (insecure);

    API_Adaptor client;
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_EQ (client.login ("ana", "pw").getNumProperties(), 0);
    EXPECT_EQ (client.registerCustomer ("ana@example.com", "ana", "pw").getNumProperties(), 0);
    // Both calls together must take less than a second, which shows that they are refused up front
    // and do not wait for a connection to fail. The unsigned difference stays right even if the
    // millisecond counter wraps.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
    // Nothing may fall back to the fake service either.
    EXPECT_EQ (fake.count(), 0u);
    EXPECT_EQ (client.getNumResults(), 0);
}
