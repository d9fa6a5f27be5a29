/*
 * Streams a URL's body through a fixed buffer into a sibling file, then moves that file to the
 * target. run() drives the thread: it publishes the request so the destructor can cancel it, lets
 * transfer() do the reading and checking, and settles the outcome. transfer() sets failureReason
 * only for causes it finds itself; run() fills in the rest from the request.
 */
#include "content/FileDownloadTask.h"

namespace
{
    constexpr int bufferSize = 0x8000;

    juce::File makeTemporarySibling (const juce::File& target)
    {
        // The same folder keeps the final move a plain rename; the random part keeps two downloads
        // of one target apart.
        return target.getSiblingFile ("." + target.getFileName() + "."
                                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())
                                      + ".part");
    }
}

FileDownloadTask::FileDownloadTask (const juce::URL& sourceUrl, const juce::File& targetFile,
                                    juce::URL::DownloadTaskListener* taskListener, Limits taskLimits)
    : juce::Thread ("DownloadTask thread"),
      source (sourceUrl),
      target (targetFile),
      temporary (makeTemporarySibling (targetFile)),
      listener (taskListener),
      limits (taskLimits)
{
    targetLocation = target;
}

FileDownloadTask::~FileDownloadTask()
{
    signalThreadShouldExit();
    // Ends a blocked read, so the unlimited wait below can finish; the thread uses the members
    // until then.
    activeRequest.cancel();
    waitForThreadToExit (-1);
    temporary.deleteFile();
}

juce::String FileDownloadTask::getFailureReason() const
{
    return isComplete() ? failureReason : juce::String();
}

void FileDownloadTask::run()
{
    WebRequest request (source, false, limits.deadlineMs);
    request.setStallTimeout (stallTimeoutMs);

    auto ok = activeRequest.publish (request) && transfer (request);
    // The request is local to run(), so the slot must let go of it before it is destroyed.
    activeRequest.withdraw();

    if (ok)
    {
        ok = temporary.moveFileTo (target);
        if (! ok)
            failureReason = "not writable";
    }
    else if (failureReason.isEmpty())
    {
        failureReason = request.getFailure() != WebRequest::Failure::none ? WebRequest::describe (request.getFailure())
                                                                          : juce::String ("failed");
    }

    if (! ok)
        temporary.deleteFile();

    error = ! ok;
    success = ok;
    finished = true;
    // Stored last: whoever sees it set may read failureReason and success.
    complete = true;

    if (listener != nullptr && ! threadShouldExit())
        listener->finished (this, ok);
}

bool FileDownloadTask::transfer (WebRequest& request)
{
    if (! request.open())
        return false;

    httpCode = request.getStatusCode();
    contentLength = request.getTotalLength();

    if (httpCode < 200 || httpCode > 299)
    {
        failureReason = "status " + juce::String (httpCode);
        return false;
    }

    if (contentLength > limits.maxBytes)
    {
        failureReason = WebRequest::describe (WebRequest::Failure::tooLarge);
        return false;
    }

    // FileOutputStream appends to an existing file.
    temporary.deleteFile();
    juce::FileOutputStream out (temporary, bufferSize);
    if (! out.openedOk())
    {
        failureReason = "not writable";
        return false;
    }

    juce::HeapBlock<char> buffer (bufferSize);

    for (;;)
    {
        if (listener != nullptr)
            listener->progress (this, downloaded, contentLength);

        // With 40000 bytes announced, full reads ask for 32768, then 7232, then stop at 0. A
        // negative length means unknown, so reading goes on until read() gives 0.
        const auto wanted = contentLength < 0 ? (juce::int64) bufferSize
                                              : juce::jmin ((juce::int64) bufferSize, contentLength - downloaded);
        if (wanted <= 0)
            break;

        const auto got = request.read (buffer.get(), (int) wanted);
        if (got < 0 || threadShouldExit())
            return false;

        if (got == 0)
            break;

        // Checked before writing, so the file never exceeds the cap even when no length was
        // announced.
        if (downloaded + got > limits.maxBytes)
        {
            failureReason = WebRequest::describe (WebRequest::Failure::tooLarge);
            return false;
        }

        if (! out.write (buffer.get(), (size_t) got))
        {
            failureReason = "not writable";
            return false;
        }

        downloaded += got;
    }

    if (contentLength >= 0 && downloaded != contentLength)
        return false;

    // Buffered bytes may fail to reach the disk only here, so the status is checked after the
    // flush.
    out.flush();
    return out.getStatus().wasOk();
}
