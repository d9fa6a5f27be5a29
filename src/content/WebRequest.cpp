/*
 * Carries out one web request under a single deadline that covers connecting, redirects and
 * reading. open() follows redirects itself so that each address passes the policy before it is
 * contacted, and read() or readAll() then takes the body. A watchdog thread and cancel() can end a
 * blocked call from outside: they record a failure and cancel the stream under the mutex, and the
 * working thread checks that failure after each blocking call. WebRequestSlot lets another thread
 * cancel whichever request is currently published.
 */
#include "content/WebRequest.h"

#include "platform/UrlPolicy.h"

namespace
{
    constexpr int readChunkBytes = 16 * 1024;

    bool isRedirect (int status)
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    /** "scheme://authority" of an absolute address. */
    juce::String getOrigin (const juce::String& address)
    {
        const auto scheme = address.upToFirstOccurrenceOf ("://", false, false);
        const auto rest = address.fromFirstOccurrenceOf ("://", false, false);
        // A query or fragment may follow the authority without a slash, so any of the three
        // characters ends it.
        const auto end = rest.indexOfAnyOf ("/?#");
        return scheme + "://" + (end < 0 ? rest : rest.substring (0, end));
    }
}

//==============================================================================
WebRequest::WebRequest (const juce::URL& url, bool post, int deadlineMs)
    : isPost (post),
      deadline (std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, deadlineMs)))
{
    current.emplace (url);
}

WebRequest::~WebRequest()
{
    {
        // Set under the mutex so that the watchdog cannot miss it between testing done and going
        // to sleep.
        const std::lock_guard<std::mutex> lock (mutex);
        done = true;
    }

    wake.notify_all();

    // The watchdog uses the members, so it must have ended before they are destroyed.
    if (watchdog.joinable())
        watchdog.join();
}

void WebRequest::watchDeadline()
{
    std::unique_lock<std::mutex> lock (mutex);

    // True means the request is being destroyed; false means the deadline passed first.
    if (wake.wait_until (lock, deadline, [this] { return done; }))
        return;

    if (failure == Failure::none)
        failure = Failure::expired;

    if (stream != nullptr)
        stream->cancel();
}

int WebRequest::remainingMs() const
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());
    // Kept at 1 or more, because the stream reads a timeout of 0 as the system default and a
    // negative one as no limit.
    return (int) juce::jmax ((long long) 1, (long long) left.count());
}

void WebRequest::fail (Failure f)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // The first failure is kept, so the noConnection that follows a cancelled or expired connect
    // does not hide the real cause.
    if (failure == Failure::none)
        failure = f;
}

WebRequest::Failure WebRequest::getFailure() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return failure;
}

juce::String WebRequest::describe (Failure f)
{
    switch (f)
    {
        case Failure::none:             return {};
        case Failure::refusedAddress:   return "refused address";
        case Failure::tooManyRedirects: return "too many redirects";
        case Failure::noConnection:     return "no connection";
        case Failure::expired:          return "timed out";
        case Failure::cancelled:        return "cancelled";
        case Failure::tooLarge:         return "too large";
    }

    return {};
}

void WebRequest::cancel()
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (failure == Failure::none)
        failure = Failure::cancelled;

    if (stream != nullptr)
        stream->cancel();
}

//==============================================================================
bool WebRequest::open()
{
    // Started once for all hops; the deadline itself has been running since construction.
    if (! watchdog.joinable())
        watchdog = std::thread ([this] { watchDeadline(); });

    for (int hop = 0;; ++hop)
    {
        if (! UrlPolicy::isAllowedServiceAddress (*current))
        {
            fail (Failure::refusedAddress);
            return false;
        }

        if (! connectOnce())
        {
            fail (Failure::noConnection);
            return false;
        }

        if (! isRedirect (statusCode))
            return true;

        const auto location = stream->getResponseHeaders()["Location"];
        // A redirect status without a target is handed to the caller as the final answer.
        if (location.isEmpty())
            return true;

        // With maxRedirects at 2, the redirects at hops 0 and 1 are followed and the one at hop 2
        // fails.
        if (hop >= maxRedirects)
        {
            fail (Failure::tooManyRedirects);
            return false;
        }

        // Checked as text first: juce::URL cannot hold every address a server may send.
        const auto next = resolveLocation (current->toString (false), location);
        if (! UrlPolicy::isAllowedServiceAddress (next))
        {
            fail (Failure::refusedAddress);
            return false;
        }

        if (statusCode == 307 || statusCode == 308)
        {
            // The same request again, with its fields and uploads.
            const auto repeated = current->withNewDomainAndPath (next.upToFirstOccurrenceOf ("?", false, false));
            current.emplace (repeated);
        }
        else
        {
            // Any other redirect continues as a GET, and stays one for the hops after it.
            current.emplace (next);
            isPost = false;
        }
    }
}

bool WebRequest::connectOnce()
{
    auto next = std::make_unique<juce::WebInputStream> (*current, isPost);
    // The shorter limit applies: with a stall limit of 10000 ms and 4000 ms left, the stream gets
    // 4000. Without a stall limit it gets all the time left.
    const auto silence = stallTimeoutMs > 0 ? juce::jmin (stallTimeoutMs, remainingMs()) : remainingMs();
    next->withConnectionTimeout (silence).withNumRedirectsToFollow (0);

    std::unique_ptr<juce::WebInputStream> previous;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Testing the failure and storing the stream under one lock leaves no gap: a cancel either
        // is seen here or finds the new stream to cancel.
        if (failure != Failure::none)
            return false;

        previous = std::move (stream);
        stream = std::move (next);
    }

    // The redirect's own connection goes outside the lock.
    previous.reset();
    statusCode = 0;

    if (! stream->connect (nullptr) || stream->isError())
        return false;

    statusCode = stream->getStatusCode();
    // A cancel or the deadline may have come while connecting, so a status alone is not enough.
    return getFailure() == Failure::none;
}

juce::int64 WebRequest::getTotalLength() const
{
    return stream != nullptr ? stream->getTotalLength() : -1;
}

int WebRequest::read (void* buffer, int maxBytes)
{
    if (stream == nullptr || getFailure() != Failure::none)
        return -1;

    // Called without the mutex, since cancel() and the watchdog need it to interrupt a blocked
    // read.
    const auto got = stream->read (buffer, maxBytes);

    // Checked before got, so that a stream cut short is not taken for the end of the body.
    if (getFailure() != Failure::none)
        return -1;

    if (got > 0)
        return got;

    if (stream->isError())
    {
        fail (Failure::noConnection);
        return -1;
    }

    return 0;
}

bool WebRequest::readAll (juce::MemoryOutputStream& body, size_t maxBytes)
{
    // An unknown length of -1 passes this test, so the loop below counts the bytes as well.
    if (getTotalLength() > (juce::int64) maxBytes)
    {
        fail (Failure::tooLarge);
        return false;
    }

    juce::HeapBlock<char> chunk (readChunkBytes);

    for (;;)
    {
        const auto got = read (chunk.get(), readChunkBytes);
        if (got < 0)
            return false;

        if (got == 0)
            return true;

        // Tested before writing, so the body never exceeds the limit through this loop: with
        // maxBytes 20000, one full chunk of 16384 fits and a second one fails.
        if (body.getDataSize() + (size_t) got > maxBytes)
        {
            fail (Failure::tooLarge);
            return false;
        }

        body.write (chunk.get(), (size_t) got);
    }
}

//==============================================================================
juce::String WebRequest::resolveLocation (const juce::String& from, const juce::String& location)
{
    const auto target = location.trim();
    if (target.isEmpty() || ! from.contains ("://"))
        return {};

    const auto schemeEnd = target.indexOf ("://");
    if (schemeEnd > 0 && target.substring (0, schemeEnd).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-."))
        return target;

    if (target.startsWith ("//"))
        return from.upToFirstOccurrenceOf ("://", false, false) + ":" + target;

    const auto origin = getOrigin (from);

    if (target.startsWithChar ('/'))
        return origin + target;

    // Relative to the folder of the address that answered.
    const auto path = from.substring (origin.length()).upToFirstOccurrenceOf ("?", false, false)
                                                    .upToFirstOccurrenceOf ("#", false, false);
    const auto folder = path.containsChar ('/') ? path.upToLastOccurrenceOf ("/", true, false) : juce::String ("/");
    return origin + folder + target;
}

//==============================================================================
bool WebRequestSlot::publish (WebRequest& request)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // A cancel that came before the request was published still counts, until reset() clears it.
    if (cancelled)
        return false;

    active = &request;
    return true;
}

void WebRequestSlot::withdraw()
{
    // The slot holds a plain pointer, so a request must be withdrawn before it is destroyed; the
    // lock makes this wait for a cancel in progress.
    const std::lock_guard<std::mutex> lock (mutex);
    active = nullptr;
}

void WebRequestSlot::cancel()
{
    const std::lock_guard<std::mutex> lock (mutex);
    cancelled = true;

    if (active != nullptr)
        active->cancel();
}

void WebRequestSlot::reset()
{
    const std::lock_guard<std::mutex> lock (mutex);
    cancelled = false;
}
