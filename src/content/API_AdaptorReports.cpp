// API_Adaptor: the crash, usage and error reports.

#include "content/API_Adaptor.h"

#include "core/MySharedData.h"
#include "platform/SystemPaths.h"

#include <atomic>

namespace
{
    // Once per process each, never reset.
    std::atomic<bool> crashReportSent { false };
    std::atomic<bool> sessionReported { false };

    // A crash log is a short backtrace; anything beyond this is not sent.
    constexpr size_t maxCrashLogBytes = 256 * 1024;

    // Two decimals in every case: 1.5 is sent as "1.50".
    juce::String versionText()     { return juce::String (MySharedData::getVersionNumber(), 2); }
    juce::String operatingSystem() { return juce::SystemStats::getOperatingSystemName() + " (64)"; }

    // The fallback is used only when the user tree has no "email" property; a stored empty email
    // is returned as it is.
    juce::String userEmailOr (const juce::String& fallback)
    {
        const auto tree = API_Adaptor::getUserTree();
        return tree.hasProperty ("email") ? tree["email"].toString() : fallback;
    }

    // Region, a space, then the display language: with no region known and the language "en" the
    // text is "US en".
    juce::String regionText()
    {
        auto region = juce::SystemStats::getUserRegion();
        if (region.isEmpty())
            region = "US";

        return region + " " + juce::SystemStats::getDisplayLanguage();
    }

    /** The crash log's upload, on a thread of its own: the message thread
        never waits on the network. The log is deleted once the post has ended,
        whatever the service answered; a post cancelled because its client went
        leaves the log for the next process. */
    class CrashLogUpload : public juce::Thread
    {
    public:
        explicit CrashLogUpload (const juce::URL& reportUrl) : juce::Thread ("Crash log upload"), url (reportUrl) {}

        // The cancel must come before the wait: run() does not poll the exit flag, and stopThread
        // (-1) waits without limit, so a transfer still under way would hold up the destructor
        // until it ended by itself.
        ~CrashLogUpload() override
        {
            signalThreadShouldExit();
            activeRequest.cancel();
            stopThread (-1);
        }

        void run() override
        {
            const auto log = MySharedData::getCrashLogFile();

            juce::MemoryBlock content;
            {
                // The inner scope closes the log before it is deleted below; Windows does not
                // normally delete a file that is still open. A log that cannot be opened ends the
                // thread without a request.
                juce::FileInputStream in (log);
                if (! in.openedOk())
                    return;

                // Reads from the start of the log, at most 256 * 1024 = 262144 bytes.
                in.readIntoMemoryBlock (content, (ssize_t) maxCrashLogBytes);
            }

            WebRequest request (url.withDataToUpload ("crash_file", log.getFileName(), content, "text/plain"),
                                true, API_Adaptor::crashUploadTimeoutMs);

            // If the slot refuses the request, the transfer is skipped but the failure test below
            // still runs.
            if (activeRequest.publish (request))
            {
                // The reply is read to its end, within the size limit, and then discarded.
                juce::MemoryOutputStream reply;
                if (request.open())
                    request.readAll (reply, (size_t) API_Adaptor::maxReplyBytes);

                activeRequest.withdraw();
            }

            // Failures other than a cancel, such as getting no answer at all, delete the log too,
            // so it is not sent again.
            if (request.getFailure() != WebRequest::Failure::cancelled)
                log.deleteFile();
        }

    private:
        const juce::URL url;
        // Shared by two threads: run() publishes its request here, and the destructor cancels it
        // from outside.
        WebRequestSlot activeRequest;
    };
}

// The caller owns the returned thread, which has not been started yet.
juce::Thread* API_Adaptor::createCrashLogUpload (const juce::URL& url)
{
    return new CrashLogUpload (url);
}

void API_Adaptor::sendCrashLog()
{
    // exchange sets the flag and returns its old value in one step, so of several threads calling
    // at once just one goes on.
    if (crashReportSent.exchange (true))
        return;

    const auto url = endpoint ("crashlogs/report_crash/")
                         .withParameter ("product_name", MySharedData::getProductShortName())
                         .withParameter ("version", versionText())
                         .withParameter ("OS", operatingSystem())
                         .withParameter ("user_email", userEmailOr (getServiceConfig().placeholderEmail));

    // The address is built on the calling thread, the upload is started on the message thread. The
    // client may be deleted in between, hence the weak reference.
    juce::MessageManager::callAsync ([client = juce::WeakReference<API_Adaptor> (this), url]
    {
        uploadCrashLog (client, url);
    });
}

void API_Adaptor::uploadCrashLog (juce::WeakReference<API_Adaptor> client, juce::URL url)
{
    if (client.get() == nullptr)
        return;

    // Without a configured service nothing is attempted, and the log waits.
    if (getBaseAddress().isEmpty() || client->crashUpload != nullptr)
        return;

    // The client owns the upload, so destroying the client cancels the post and joins the thread.
    // The test above keeps a second call from replacing an upload already held.
    client->crashUpload.reset (createCrashLogUpload (url));
    client->crashUpload->startThread();
}

void API_Adaptor::startSession()
{
    if (sessionReported.exchange (true))
        return;

    // Unlike the crash report, a session without a stored email sends an empty one instead of the
    // placeholder.
    const auto url = endpoint ("usage/start_session/")
                         .withParameter ("user_email", userEmailOr ({}))
                         .withParameter ("product_name", MySharedData::getProductShortName())
                         .withParameter ("version", versionText())
                         .withParameter ("OS", operatingSystem())
                         .withParameter ("host", SystemPaths::hostExecutable().getFileName())
                         .withParameter ("region", regionText());

    enqueue (url, formPostKind, {});
}

// Posts on the calling thread and blocks it until the reply or the timeout; the reply is ignored.
void API_Adaptor::sendErrorEmail (const juce::String& subject, const juce::String& message)
{
    if (getBaseAddress().isEmpty())
        return;

    postAndRead (endpoint ("send_error_email/")
                     .withParameter ("subject", subject)
                     .withParameter ("message", message),
                 errorReportTimeoutMs);
}
