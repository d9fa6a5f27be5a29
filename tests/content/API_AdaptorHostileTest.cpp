// The web client against servers that misbehave: redirects off the allowed
// addresses, bodies that trickle in or never end, and names that are not ours.

#include "content/WebClientFixture.h"

#include "core/MySharedData.h"
#include "support/HostileServer.h"

#include <memory>

namespace
{
    /** Starts a download into target and waits for its stored reply. */
    API_Adaptor::Result downloadInto (API_Adaptor& client, const juce::File& target, const juce::URL& url)
    {
        // The target is not handed to the client; it is the key under which the result is looked
        // up. It must therefore name the path the client picks by itself, in these tests the last
        // part of the url's path below downloadsFolder.
        client.downloadFile (url);
        // A timeMs of 0 means that no result is stored yet. Neither wait reports a time-out from
        // here, so a download that stalls shows up in the caller's expectations.
        pumpMessagesUntil ([&] { return client.getResult (juce::URL (target)).timeMs != 0; }, 20000);
        pumpMessagesUntil ([&] { return ! client.isDownloading(); }, 20000);
        return client.getResult (juce::URL (target));
    }

    // Unsigned subtraction keeps the difference right when the counter wraps: from 0xfffffff0 to
    // 0x10 it gives 32.
    juce::uint32 msSince (juce::uint32 start) { return juce::Time::getMillisecondCounter() - start; }
}

TEST_F (WebClientTest, EveryRedirectIsCheckedAgainstTheAddressPolicy)
{
    HostileServer hostile;
    HostileServer elsewhere ("127.0.0.2"); // plain HTTP to another host: not allowed
    elsewhere.plain ("loot", R"({"stolen":true})");
    hostile.plain ("api/fine", R"({"fine":true})");

    const auto loot = elsewhere.url ("loot").toStdString();
    hostile.redirect ("api/away", 302, loot);
    hostile.redirect ("api/away307", 307, loot);
    hostile.redirect ("api/ftp", 302, "ftp://127.0.0.1/x");
    hostile.redirect ("api/file", 302, "file:///etc/passwd");
    // The first hop stays on the allowed server and the second one leaves it, so checking just the
    // first redirect would let this case through.
    hostile.redirect ("api/twice", 301, hostile.url ("api/away").toStdString());
    hostile.redirect ("api/loop", 302, "/api/loop");
    // The relative target resolves against api/relative and so lands on api/fine; the next case
    // reaches the same path from the root.
    hostile.redirect ("api/relative", 303, "fine");
    hostile.redirect ("api/absolute", 302, "/api/fine");
    // %E9 is an accented e in Latin-1, but on its own it is no complete UTF-8 sequence. The reply
    // is expected to be empty although the path is that of api/fine.
    hostile.redirect ("api/latin1", 302, "/api/fine?name=caf%E9");

    struct Case
    {
        const char* path;
        const char* reply;
    };

    const Case cases[] = {
        { "api/away", "" },
        { "api/away307", "" },
        { "api/ftp", "" },
        { "api/file", "" },
        { "api/twice", "" },
        { "api/loop", "" },
        { "api/relative", R"({"fine":true})" },
        { "api/absolute", R"({"fine":true})" },
        { "api/latin1", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (API_Adaptor::postAndRead (juce::URL (hostile.url (c.path)).withParameter ("a", "1"), 5000), c.reply) << c.path;

    // The empty replies above don't prove this: a client that fetched the body and then threw it
    // away would return "" as well.
    EXPECT_EQ (elsewhere.hits ("loot"), 0u) << "the disallowed host was never contacted";
    // The first request plus one for each redirect followed. The count holds because the table
    // asks for api/loop once.
    EXPECT_EQ (hostile.hits ("api/loop"), (size_t) WebRequest::maxRedirects + 1);

    // A queued post through the worker: the same, and the reply stored is empty.
    API_Adaptor client;
    const auto away = juce::URL (hostile.url ("api/away"));
    client.enqueue (away, API_Adaptor::formPostKind, {});
    // A refused post still has to store a result, otherwise this wait would time out; the empty
    // text is checked after it.
    ASSERT_TRUE (waitForResult (client, away));
    EXPECT_EQ (client.getResult (away).text, "");
    EXPECT_EQ (elsewhere.hits ("loot"), 0u);

    // 307 repeats the post with its fields at an allowed address.
    hostile.redirect ("api/moved", 307, (fake.baseUrl() + "echo").toStdString());
    // The returned text is ignored, since what matters is the request that arrives at the second
    // server: method and fields must survive the redirect.
    API_Adaptor::postAndRead (juce::URL (hostile.url ("api/moved")).withParameter ("field", "kept"), 5000);
    // Fatal on failure, because the lines below index the first request.
    ASSERT_EQ (fake.requestsTo ("echo").size(), 1u);
    EXPECT_EQ (fake.requestsTo ("echo")[0].method, "POST");
    EXPECT_EQ (fake.requestsTo ("echo")[0].field ("field"), "kept");
}

TEST_F (WebClientTest, ARedirectedDownloadSavesOnlyBytesFromAllowedAddresses)
{
    HostileServer hostile;
    HostileServer elsewhere ("127.0.0.2");
    elsewhere.plain ("clip.wav", "RIFF from elsewhere");
    hostile.plain ("media/real.wav", "RIFF real");
    hostile.redirect ("media/clip.wav", 302, elsewhere.url ("clip.wav").toStdString());
    hostile.redirect ("media/moved.wav", 302, "/media/real.wav");

    API_Adaptor client;

    const auto refused = downloadsFolder.getChildFile ("clip.wav");
    const auto result = downloadInto (client, refused, juce::URL (hostile.url ("media/clip.wav")));
    EXPECT_FALSE (refused.exists());
    // The refusal is reported in the result's tree, so a caller can tell it from a download that
    // is still to come.
    EXPECT_EQ (result.tree[API_Adaptor::downloadErrorKey].toString(), "refused address");
    EXPECT_EQ (elsewhere.hits ("clip.wav"), 0u);

    const auto moved = downloadsFolder.getChildFile ("moved.wav");
    const auto fine = downloadInto (client, moved, juce::URL (hostile.url ("media/moved.wav")));
    // The bytes come from real.wav, but the file keeps the name that was asked for, moved.wav.
    EXPECT_EQ (moved.loadFileAsString(), "RIFF real");
    // After a good download the key must be missing altogether; an empty value would fail here.
    EXPECT_FALSE (fine.tree.hasProperty (API_Adaptor::downloadErrorKey));
}

TEST_F (WebClientTest, ADeadlineThreadEndsATricklingTransfer)
{
    // 64 bytes every 200 ms: fast enough for any per-read time-out, and
    // the whole body would take over six seconds.
    HostileServer hostile;
    // The body has 2002 bytes, which makes 32 pieces. It is one long JSON array of blanks, so a
    // transfer cut off midway would leave "[" and spaces, and the "" expected below shows that
    // partial text is not handed out.
    hostile.trickle ("api/slow", "[" + std::string (2000, ' ') + "]", 64, 200);

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_EQ (API_Adaptor::postAndRead (juce::URL (hostile.url ("api/slow")), 1000), "");
    EXPECT_LT (msSince (start), 3000u) << "a deadline of one second for the whole post";

    // The worker's post in flight is cancelled at once when the client goes.
    auto client = std::make_unique<API_Adaptor>();
    client->enqueue (juce::URL (hostile.url ("api/slow")), API_Adaptor::formPostKind, {});
    // The second hit is the worker's, the first came from postAndRead above. Without this wait the
    // client could be destroyed before its post had begun, and the timing below would prove
    // nothing.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return hostile.hits ("api/slow") == 2; }, 5000));
    const auto closing = juce::Time::getMillisecondCounter();
    client.reset();
    // The limit lies far below the six seconds the body needs, so waiting for the transfer to
    // finish would fail.
    EXPECT_LT (msSince (closing), 2500u);
}

TEST_F (WebClientTest, DownloadsAreCappedByKindAndLeaveNothingBehind)
{
    // Presets are capped at 4 MiB; the cap of each kind works alike.
    HostileServer hostile;
    constexpr size_t mebibyte = 1024 * 1024;
    hostile.large ("files/chunked.fx", 5 * mebibyte, false);
    hostile.large ("files/announced.fx", 5 * mebibyte, true);
    hostile.large ("files/small.fx", 3 * mebibyte, false);

    // The three paths differ just in their extension, which is what the limit is chosen by: .fx
    // gets 4 MiB, .bin the general reply limit and .wav more than 100 MiB.
    EXPECT_EQ (API_Adaptor::getDownloadLimits (juce::File ("/x/a.fx")).maxBytes, (juce::int64) 4 * mebibyte);
    EXPECT_EQ (API_Adaptor::getDownloadLimits (juce::File ("/x/a.bin")).maxBytes, (juce::int64) API_Adaptor::maxReplyBytes);
    EXPECT_GT (API_Adaptor::getDownloadLimits (juce::File ("/x/a.wav")).maxBytes, (juce::int64) 100 * mebibyte);

    API_Adaptor client;

    struct Case
    {
        const char* name;
        bool saved;
    };

    for (const auto& c : { Case { "chunked.fx", false }, Case { "announced.fx", false }, Case { "small.fx", true } })
    {
        SCOPED_TRACE (c.name);
        const auto target = downloadsFolder.getChildFile (c.name);
        const auto result = downloadInto (client, target, juce::URL (hostile.url (juce::String ("files/") + c.name)));

        EXPECT_EQ (target.existsAsFile(), c.saved);
        // The text holds the target's path even when nothing was saved, so success has to be read
        // from the error key.
        EXPECT_EQ (result.text, target.getFullPathName());
        // A property that is missing reads as an empty string, so the saved case passes without
        // the key being there.
        EXPECT_EQ (result.tree[API_Adaptor::downloadErrorKey].toString(), c.saved ? "" : "too large");
    }

    // Checked after the loop and over the whole folder, so that a leftover under some temporary
    // name would be found too.
    EXPECT_EQ (filesBelow (downloadsFolder), juce::StringArray ("small.fx")) << "no partial files";
}

TEST_F (WebClientTest, AChunkedBodyUnderTheCapIsSavedWhole)
{
    HostileServer hostile;
    constexpr size_t mebibyte = 1024 * 1024;
    const std::string body (3 * mebibyte, 'x');
    // 3 MiB in pieces of 64 KiB make 48 chunks without a pause, one MiB below the cap for .fx
    // files.
    hostile.trickle ("files/chunked.fx", body, 64 * 1024, 0);

    API_Adaptor client;
    const auto target = downloadsFolder.getChildFile ("chunked.fx");
    const auto started = juce::Time::getMillisecondCounter();
    const auto result = downloadInto (client, target, juce::URL (hostile.url ("files/chunked.fx")));

    EXPECT_EQ (result.tree[API_Adaptor::downloadErrorKey].toString(), "");
    EXPECT_EQ (target.getSize(), (juce::int64) body.size());
    // This is shorter than the 20 seconds downloadInto may wait, so a transfer that completes but
    // crawls still fails.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 10000u);
}

TEST_F (WebClientTest, TheCrashLogUploadDoesNotHoldTheMessageThread)
{
    // The service holds its answer for four seconds: while the upload waits
    // for it, posted messages still run and the log is still there.
    fake.script ("crashlogs/report_crash/", FakeService::Reply::json ("{}", 4000));
    const auto log = MySharedData::getCrashLogFile();
    // The log must exist before the client is made: constructing the client is all it takes here
    // to start the upload.
    log.replaceWithText ("frame 0");

    API_Adaptor client;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return fake.count() >= 1; }, 5000));
    // Shared with the callback, because a callback that runs after a failed wait would otherwise
    // write to a local variable that is gone.
    auto posted = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([posted] { *posted = true; });
    // One second lies well within the four the service waits, so a blocked message thread could
    // not pass this.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return *posted; }, 1000));
    EXPECT_TRUE (log.exists()) << "the message loop kept running while the service took its time";

    // The log goes once the answer has come, so an upload that breaks off would not have lost it
    // already.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! log.exists(); }, 10000));
    EXPECT_EQ (fake.requestsTo ("crashlogs/report_crash/").size(), 1u);
}
