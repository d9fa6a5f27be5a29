#include "content/FileDownloadTask.h"

namespace
{
    constexpr int bufferSize = 0x8000;
    constexpr int maxRedirects = 5;

    juce::File makeTemporarySibling (const juce::File& target)
    {
        return target.getSiblingFile ("." + target.getFileName() + "."
                                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())
                                      + ".part");
    }
}

FileDownloadTask::FileDownloadTask (const juce::URL& sourceUrl, const juce::File& targetFile,
                                    juce::URL::DownloadTaskListener* taskListener, int timeout)
    : juce::Thread ("DownloadTask thread"),
      source (sourceUrl),
      target (targetFile),
      temporary (makeTemporarySibling (targetFile)),
      listener (taskListener),
      timeoutMs (timeout)
{
    targetLocation = target;
}

FileDownloadTask::~FileDownloadTask()
{
    signalThreadShouldExit();

    {
        const juce::ScopedLock sl (streamLock);
        if (activeStream != nullptr)
            activeStream->cancel();
    }

    waitForThreadToExit (-1);
    temporary.deleteFile();
}

void FileDownloadTask::run()
{
    juce::WebInputStream stream (source, false);
    stream.withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (maxRedirects);

    {
        const juce::ScopedLock sl (streamLock);
        if (threadShouldExit())
            return;

        activeStream = &stream;
    }

    auto ok = transfer (stream);

    {
        const juce::ScopedLock sl (streamLock);
        activeStream = nullptr;
    }

    if (ok)
        ok = temporary.moveFileTo (target);

    if (! ok)
        temporary.deleteFile();

    error = ! ok;
    success = ok;
    finished = true;
    complete = true;

    if (listener != nullptr && ! threadShouldExit())
        listener->finished (this, ok);
}

bool FileDownloadTask::transfer (juce::WebInputStream& stream)
{
    if (! stream.connect (nullptr) || stream.isError())
        return false;

    httpCode = stream.getStatusCode();
    contentLength = stream.getTotalLength();

    if (httpCode < 200 || httpCode > 299)
        return false;

    temporary.deleteFile();
    juce::FileOutputStream out (temporary, bufferSize);
    if (! out.openedOk())
        return false;

    juce::HeapBlock<char> buffer (bufferSize);

    while (! (stream.isExhausted() || stream.isError() || threadShouldExit()))
    {
        if (listener != nullptr)
            listener->progress (this, downloaded, contentLength);

        const auto wanted = contentLength < 0 ? (juce::int64) bufferSize
                                              : juce::jmin ((juce::int64) bufferSize, contentLength - downloaded);
        if (wanted <= 0)
            break;

        const auto got = stream.read (buffer.get(), (int) wanted);
        if (got < 0 || threadShouldExit() || stream.isError())
            return false;

        if (got > 0 && ! out.write (buffer.get(), (size_t) got))
            return false;

        downloaded += got;
    }

    if (threadShouldExit() || stream.isError())
        return false;

    if (contentLength >= 0 && downloaded != contentLength)
        return false;

    out.flush();
    return out.getStatus().wasOk();
}
