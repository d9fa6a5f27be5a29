#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

/** One HTTP exchange with the web service or a download host, kept to the
    address policy and to a deadline for the whole exchange.

    Redirects are followed here, not by the network library, so that every
    address of the chain passes UrlPolicy::isAllowedServiceAddress: HTTPS, or
    plain HTTP to this machine only. The library is never asked to follow a
    redirect and so never talks to any other scheme or host. 301, 302 and 303
    continue as a GET of the new address; 307 and 308 repeat the request, with
    its fields and uploads, at the new address. At most maxRedirects hops.

    The deadline covers connecting, every redirect and reading the body: once
    it passes, the exchange is cancelled wherever it is, so a server that
    trickles bytes cannot keep it alive. cancel() may be called from any
    thread, before or during the exchange; both end a connect or read in
    progress within about a second. */
class WebRequest
{
public:
    enum class Failure
    {
        none,
        refusedAddress,   ///< the address, or a redirect's, is not one we talk to
        tooManyRedirects,
        noConnection,     ///< nothing answered, or the transfer broke off
        expired,          ///< the deadline passed
        cancelled,
        tooLarge          ///< the body is larger than the caller allows
    };

    /** post: fields (and uploads) go in the body; otherwise they are part of
        the address. deadlineMs covers the whole exchange. */
    WebRequest (const juce::URL& url, bool post, int deadlineMs);
    ~WebRequest();

    /** Ends a connection that stays silent this long (connecting, or no
        bytes moving), well before the deadline; the deadline by default. */
    void setStallTimeout (int ms) noexcept { stallTimeoutMs = ms; }

    /** Connects, following redirects. False on failure (see getFailure). */
    bool open();

    /** The status of the final answer (after redirects). */
    int getStatusCode() const noexcept { return statusCode; }

    /** The announced body length, -1 when not announced. */
    juce::int64 getTotalLength() const;

    /** Reads the next bytes of the body: the count read, 0 at its end, -1 on failure. */
    int read (void* buffer, int maxBytes);

    /** Reads the rest of the body; false when it fails or is larger than maxBytes. */
    bool readAll (juce::MemoryOutputStream& body, size_t maxBytes);

    /** Any thread: ends the exchange; open() and read() then fail. */
    void cancel();

    Failure getFailure() const;

    /** A short text for a failure, for reports ("timed out", "too large", ...). */
    static juce::String describe (Failure failure);

    /** The address that gave the final answer. */
    const juce::URL& getFinalUrl() const noexcept { return *current; }

    static constexpr int maxRedirects = 5;

    /** The address a redirect's "Location" names, resolved against the
        address that answered; empty when it cannot be resolved. */
    static juce::String resolveLocation (const juce::String& from, const juce::String& location);

private:
    bool connectOnce();
    void fail (Failure f);
    void watchDeadline();
    int remainingMs() const;

    // (juce::URL is copied by construction only: its copy assignment hands a
    // null pointer to memcpy for an empty post body.)
    std::optional<juce::URL> current;
    bool isPost;
    const std::chrono::steady_clock::time_point deadline;

    std::unique_ptr<juce::WebInputStream> stream;
    int statusCode = 0;
    int stallTimeoutMs = 0;

    mutable std::mutex mutex;               // guards the flags below and the stream's replacement
    std::condition_variable wake;
    Failure failure = Failure::none;
    bool done = false;
    std::thread watchdog;

    JUCE_DECLARE_NON_COPYABLE (WebRequest)
};

/** Where a thread publishes the request it has in flight, so that another
    thread can cancel it. */
class WebRequestSlot
{
public:
    /** Makes request the one in flight; false when the slot was cancelled. */
    bool publish (WebRequest& request);
    void withdraw();

    /** Cancels the request in flight and every later one until reset(). */
    void cancel();
    void reset();

private:
    std::mutex mutex;
    WebRequest* active = nullptr;
    bool cancelled = false;
};
