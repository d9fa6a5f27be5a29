/*
 * Serves scripted HTTP replies on a local port: plain, redirected, slowly trickled or very large
 * bodies. The test thread fills the script table, while request handlers run on the server's
 * threads; the mutex guards the table, the hit counts and the stopping flag they share. The
 * constructor returns once the server is running, and the destructor interrupts replies in
 * progress before it joins the listener.
 */
#include "support/HostileServer.h"

#include <httplib.h>

HostileServer::HostileServer (const std::string& address)
    : server (std::make_unique<httplib::Server>()), host (address)
{
    const auto respond = [this] (const httplib::Request& req, httplib::Response& res)
    {
        // The capture leaves out the leading slash, so a request for "/a/b" looks up "a/b", the
        // form that script() and url() take.
        const auto path = req.matches[1].str();
        Behaviour b;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // Counted before the lookup, so requests that end in 404 show up in hits() as well.
            ++counts[path];
            const auto found = scripted.find (path);
            if (found == scripted.end())
            {
                res.status = 404;
                return;
            }
            // Copied so the lock can be released before replying. The body providers and pause()
            // take the same mutex, and a later script() call does not alter a reply under way.
            b = found->second;
        }

        switch (b.kind)
        {
            case Behaviour::plainBody:
                res.set_content (b.text, "application/octet-stream");
                break;

            case Behaviour::redirectTo:
                res.status = b.status;
                res.set_header ("Location", b.text);
                res.set_content ("moved", "text/plain");
                break;

            case Behaviour::trickleBody:
                // The provider is called again with the number of bytes sent so far. A 10-byte
                // body in chunks of 4 goes out as 4, 4 and 2 bytes, each after a pause, and the
                // call at offset 10 ends it. It captures b by value because it runs after this
                // handler has returned.
                res.set_chunked_content_provider ("application/json",
                    [this, b] (size_t offset, httplib::DataSink& sink)
                    {
                        if (offset >= b.text.size())
                        {
                            sink.done();
                            return true;
                        }

                        if (! pause (b.intervalMs))
                            return false;

                        return sink.write (b.text.data() + offset, std::min (b.size, b.text.size() - offset));
                    });
                break;

            case Behaviour::largeBody:
            {
                const auto total = b.size;
                const auto provider = [this, total] (size_t offset, httplib::DataSink& sink)
                {
                    // One shared block serves as the source for any size: a total of 100000 bytes
                    // is sent as up to 65536 and then the remaining 34464.
                    static const std::string block (64 * 1024, 'x');
                    {
                        // Checked before each block, so that a huge body does not hold up the
                        // destructor.
                        const std::lock_guard<std::mutex> lock (mutex);
                        if (stopping)
                            return false;
                    }

                    if (offset >= total)
                    {
                        sink.done();
                        return true;
                    }

                    return sink.write (block.data(), std::min (block.size(), total - offset));
                };

                // With a known total the reply carries a Content-Length. The small lambda only
                // drops the length argument that this overload passes in addition.
                if (b.announce)
                    res.set_content_provider (total, "application/octet-stream",
                                              [provider] (size_t offset, size_t, httplib::DataSink& sink) { return provider (offset, sink); });
                else
                    res.set_content_provider ("application/octet-stream", provider); // ends by closing
                break;
            }
        }
    };

    server->Get (R"(/(.*))", respond);
    server->Post (R"(/(.*))", respond);

    // The system picks a free port, and binding before the thread starts means the port is known
    // by the time url() can be called.
    port = server->bind_to_any_port (host);
    listener = std::thread ([this] { server->listen_after_bind(); });

    // Stopping a server that is not running yet has no effect, so a destructor reached too early
    // would wait in join() for good.
    while (! server->is_running())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

HostileServer::~HostileServer()
{
    {
        // Set under the mutex, so a pause between testing the flag and going to sleep cannot miss
        // the notification.
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }
    stopped.notify_all();

    server->stop();
    listener.join();
}

juce::String HostileServer::url (const juce::String& path) const
{
    return "http://" + juce::String (host) + ":" + juce::String (port) + "/" + path;
}

void HostileServer::script (const std::string& path, Behaviour b)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Replaces an earlier script for the path; its hit count goes on.
    scripted[path] = std::move (b);
}

void HostileServer::redirect (const std::string& path, int status, const std::string& location)
{
    Behaviour b;
    b.kind = Behaviour::redirectTo;
    b.status = status;
    b.text = location;
    script (path, b);
}

void HostileServer::trickle (const std::string& path, std::string body, size_t chunkBytes, int intervalMs)
{
    Behaviour b;
    // Must be above 0: an empty chunk would never move the offset forward, and the reply would not
    // end.
    b.size = chunkBytes;
    b.kind = Behaviour::trickleBody;
    b.text = std::move (body);
    b.intervalMs = intervalMs;
    script (path, b);
}

void HostileServer::large (const std::string& path, size_t size, bool announceLength)
{
    Behaviour b;
    b.kind = Behaviour::largeBody;
    b.size = size;
    b.announce = announceLength;
    script (path, b);
}

void HostileServer::plain (const std::string& path, std::string body)
{
    Behaviour b;
    b.text = std::move (body);
    script (path, b);
}

size_t HostileServer::hits (const std::string& path) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = counts.find (path);
    return found != counts.end() ? found->second : 0;
}

bool HostileServer::pause (int ms)
{
    std::unique_lock<std::mutex> lock (mutex);
    // True when the full time has passed, false as soon as the server is stopping. The wait
    // releases the mutex, so other requests are served meanwhile, and the predicate covers
    // spurious wake-ups and a stop that came before the call.
    return ! stopped.wait_for (lock, std::chrono::milliseconds (ms), [this] { return stopping; });
}
