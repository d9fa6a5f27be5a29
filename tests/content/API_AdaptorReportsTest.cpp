/*
 * Runs clients against a fake web service and checks what they report unasked: crash logs left on
 * disk and the start of a session. The work goes through the message loop, so the tests pump
 * messages until a log vanishes or a client is gone, then pump a little longer to catch a second
 * report that must not come. The clients of a test share the log file and the once-per-process
 * rule, so it matters whether the log is written before or after a client is created.
 */
#include "content/WebClientFixture.h"

#include "content/API_Adaptor_Deleting.h"
#include "core/MySharedData.h"

TEST_F (WebClientTest, CrashLogIsUploadedOnceAndDeleted)
{
    const auto log = MySharedData::getCrashLogFile();
    log.replaceWithText ("frame 0\r\nframe 1");

    {
        API_Adaptor first, second, third;
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! log.exists(); }, 5000));
        // Leaves time for a second or third upload to arrive, which the exact count below would
        // then catch.
        pumpMessages (200);
    }

    const auto uploads = fake.requestsTo ("crashlogs/report_crash/");
    ASSERT_EQ (uploads.size(), 1u);
    EXPECT_EQ (uploads[0].field ("crash_file"), "frame 0\r\nframe 1");
    EXPECT_EQ (uploads[0].field ("product_name"), "Fendril");

    // A log written later in the same process waits for the next process.
    log.replaceWithText ("frame 2");
    API_Adaptor later;
    pumpMessages (200);
    EXPECT_TRUE (log.existsAsFile());
    EXPECT_EQ (fake.requestsTo ("crashlogs/report_crash/").size(), 1u);
}

TEST_F (WebClientTest, CrashLogIsDeletedEvenWhenTheUploadFails)
{
    {
        // Destroyed at the end of this block while its configuration stays in use, so the upload
        // finds nobody listening.
        FakeService gone;
        API_Adaptor::setServiceConfig (gone.config());
    }

    const auto log = MySharedData::getCrashLogFile();
    log.replaceWithText ("frame 0");

    API_Adaptor client;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! log.exists(); }, 5000));
}

TEST_F (WebClientTest, CrashLogOfAClientGoneBeforeTheUploadStays)
{
    const auto log = MySharedData::getCrashLogFile();
    log.replaceWithText ("frame 0");

    // Gone before the message loop runs again, so an upload begun inside the constructor would
    // fail this test.
    std::make_unique<API_Adaptor>().reset();
    pumpMessages (200);
    EXPECT_TRUE (log.existsAsFile());
    EXPECT_EQ (fake.count(), 0u);
}

TEST_F (WebClientTest, UsageIsReportedOncePerProcess)
{
    juce::ValueTree user ("userData");
    user.setProperty ("email", "someone@example.com", nullptr);
    API_Adaptor::setUserTree (user);

    // Three editors open: each makes a self-deleting client and starts a session.
    juce::Array<juce::WeakReference<API_Adaptor>> clients;
    for (int i = 0; i < 3; ++i)
    {
        // Not deleted here: the client that reports deletes itself, and its weak reference then
        // turns null.
        auto* client = new API_Adaptor_Deleting();
        clients.add (client);
        client->startSession();
    }

    ASSERT_TRUE (pumpMessagesUntil ([&] { return clients[0].get() == nullptr; }, 5000)) << "the reporter went";
    pumpMessages (200);

    const auto reports = fake.requestsTo ("usage/start_session/");
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].field ("user_email"), "someone@example.com");
    EXPECT_FALSE (reports[0].field ("host").empty());
    EXPECT_EQ (reports[0].field ("host").find ('/'), std::string::npos) << "the host's file name, not its path";
    EXPECT_NE (reports[0].field ("region").find (' '), std::string::npos);

    EXPECT_NE (clients[1].get(), nullptr) << "the others never started and wait for JUCE's shutdown";
    EXPECT_NE (clients[2].get(), nullptr);
}
