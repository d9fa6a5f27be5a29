/*
 * Runs an HTTP server on the loopback address in threads of its own and turns each request under
 * /api/ into a log entry and a reply. The GET and POST handlers parse a request into fields, then
 * hand it to one shared responder, which logs it, looks up a scripted or default reply, waits if
 * told to and fills in the response. Handler threads and the test's thread share the log, the
 * scripts and two flags under one mutex, and a single condition variable ends the waits. Shutdown
 * must wake waiting handlers before it joins the listener.
 */
#include "support/FakeService.h"

#include "content/API_Adaptor.h"
#include "core/Shared.h"

#include <httplib.h>

namespace
{
    // Turns "+" into a space as well as resolving %XX, as form encoding needs: "a+b%21" becomes "a
    // b!".
    std::string decode (const std::string& text)
    {
        return juce::URL::removeEscapeChars (juce::String::fromUTF8 (text.data(), (int) text.size())).toStdString();
    }

    // Splits at "&" first and decodes afterwards, so an escaped "&" or "=" stays inside its value.
    // "a=1&b&&c=x=y" gives a with "1", b with an empty value and c with "x=y"; the empty pair is
    // skipped.
    std::vector<FakeService::Field> parseUrlEncoded (const std::string& text)
    {
        std::vector<FakeService::Field> fields;
        size_t start = 0;

        while (start < text.size())
        {
            auto end = text.find ('&', start);
            if (end == std::string::npos)
                end = text.size();

            const auto pair = text.substr (start, end - start);
            const auto equals = pair.find ('=');
            if (! pair.empty())
                fields.push_back ({ decode (pair.substr (0, equals)),
                                    equals == std::string::npos ? std::string() : decode (pair.substr (equals + 1)),
                                    {}, false });
            start = end + 1;
        }

        return fields;
    }
}

//==============================================================================
std::vector<std::string> FakeService::Recorded::fieldNames() const
{
    std::vector<std::string> names;
    for (const auto& f : fields)
        names.push_back (f.name);
    return names;
}

// Returns the first match when a name occurs twice. The marker for an absent field lets a test
// tell it from one sent empty.
std::string FakeService::Recorded::field (const std::string& name) const
{
    for (const auto& f : fields)
        if (f.name == name)
            return f.value;
    return "<missing>";
}

FakeService::Reply FakeService::Reply::json (std::string text, int delay)
{
    Reply r;
    r.body = std::move (text);
    r.delayMs = delay;
    return r;
}

FakeService::Reply FakeService::Reply::page (int status, std::string html)
{
    Reply r;
    r.status = status;
    r.body = std::move (html);
    r.contentType = "text/html";
    return r;
}

FakeService::Reply FakeService::Reply::file (std::string bytes, int delay)
{
    Reply r;
    r.body = std::move (bytes);
    r.contentType = "application/octet-stream";
    r.delayMs = delay;
    return r;
}

FakeService::Reply FakeService::Reply::cutShort (std::string text)
{
    Reply r;
    r.body = std::move (text);
    r.truncated = true;
    return r;
}

//==============================================================================
FakeService::FakeService() : server (std::make_unique<httplib::Server>())
{
    // Enough handler threads for every transfer a client runs at once, held or not.
    server->new_task_queue = [] { return new httplib::ThreadPool (32); };

    // Copied into both handlers below. It logs the request before any wait, so a test can see a
    // request arrive while its reply is still held or delayed.
    const auto respond = [this] (const httplib::Request& req, httplib::Response& res, Recorded r)
    {
        r.method = req.method;
        r.path = req.matches[1].str();
        record (r);

        // A copy, so the mutex is free while this thread waits and a script changed meanwhile does
        // not affect this reply.
        const auto reply = replyFor (r);
        if (reply.delayMs > 0)
            wait (reply.delayMs);
        if (reply.held)
            waitForRelease();

        res.status = reply.status;

        if (reply.truncated)
        {
            const auto body = reply.body;
            // The provider is called again until the announced length is sent. For a 10-byte body
            // the first call sends 5 bytes; the second comes with offset 5, and its false return
            // makes the server close the connection.
            res.set_content_provider (body.size(), reply.contentType,
                                      [body] (size_t offset, size_t, httplib::DataSink& sink)
                                      {
                                          if (offset > 0)
                                              return false; // drop the connection mid-body
                                          sink.write (body.data(), body.size() / 2);
                                          return true;
                                      });
        }
        else
        {
            res.set_content (reply.body, reply.contentType.c_str());
        }
    };

    server->Get (R"(/api/(.*))", [respond] (const httplib::Request& req, httplib::Response& res)
    {
        Recorded r;
        const auto query = req.target.find ('?');
        if (query != std::string::npos)
        {
            r.query = req.target.substr (query + 1);
            r.fields = parseUrlEncoded (r.query);
        }
        respond (req, res, r);
    });

    server->Post (R"(/api/(.*))", [respond] (const httplib::Request& req, httplib::Response& res,
                                             const httplib::ContentReader& reader)
    {
        Recorded r;
        // A query on a POST is kept only as raw text; the fields come from the body alone.
        if (const auto query = req.target.find ('?'); query != std::string::npos)
            r.query = req.target.substr (query + 1);

        if (req.is_multipart_form_data())
        {
            // The first callback opens a field for each part, and the second may run several times
            // for one part, so data is appended to the newest field. A part counts as a file only
            // if it has a file name.
            reader ([&r] (const httplib::MultipartFormData& part)
                    {
                        r.fields.push_back ({ part.name, {}, part.filename, ! part.filename.empty() });
                        return true;
                    },
                    [&r] (const char* data, size_t length)
                    {
                        r.fields.back().value.append (data, length);
                        return true;
                    });
        }
        else
        {
            std::string body;
            reader ([&body] (const char* data, size_t length)
            {
                body.append (data, length);
                return true;
            });
            r.fields = parseUrlEncoded (body);
        }

        respond (req, res, r);
    });

    // Binding comes before the thread starts, so the port is known to baseUrl() and to every
    // handler. Listening blocks, hence the separate thread.
    port = server->bind_to_any_port ("127.0.0.1");
    listener = std::thread ([this] { server->listen_after_bind(); });

    // Holds the constructor until the server runs, so that a request, or the stop() in the
    // destructor, finds it running.
    while (! server->is_running())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

FakeService::~FakeService()
{
    {
        // The flag is set under the mutex so that a handler about to wait cannot miss the wake-up.
        // Handlers still asleep would keep the listener from finishing, and join() would block on
        // them.
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }
    stopped.notify_all();

    server->stop();
    listener.join();
}

juce::String FakeService::baseUrl() const
{
    return "http://127.0.0.1:" + juce::String (port) + "/api/";
}

AppConfig FakeService::config() const
{
    AppConfig c;
    c.serviceBaseUrl = baseUrl();
    c.webSiteUrl = "http://127.0.0.1:" + juce::String (port) + "/";
    return c;
}

void FakeService::becomeTheService() const
{
    userSupportFolder.createDirectory();
    userSupportFolder.getChildFile (AppConfig::fileName)
        .replaceWithText (R"({ "crashHandler": false, "serviceBaseUrl": ")" + baseUrl() + "\" }");
    API_Adaptor::setServiceConfig (config());
}

// The path is the part below /api/ without the query, such as "pack/search/". A second script for
// the same path replaces the first, and a reply stays in force for repeated requests until it is
// replaced or cleared.
void FakeService::script (const std::string& path, Reply reply)
{
    const std::lock_guard<std::mutex> lock (mutex);
    scripted[path] = std::move (reply);
}

void FakeService::clearScripts()
{
    const std::lock_guard<std::mutex> lock (mutex);
    scripted.clear();
}

std::vector<FakeService::Recorded> FakeService::requests() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return log;
}

// Filters the snapshot from requests(), which takes the mutex itself; locking here as well would
// deadlock, as the mutex is not recursive.
std::vector<FakeService::Recorded> FakeService::requestsTo (const std::string& path) const
{
    std::vector<Recorded> matching;
    for (const auto& r : requests())
        if (r.path == path)
            matching.push_back (r);
    return matching;
}

size_t FakeService::count() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return log.size();
}

void FakeService::record (Recorded r)
{
    const std::lock_guard<std::mutex> lock (mutex);
    log.push_back (std::move (r));
}

FakeService::Reply FakeService::replyFor (const Recorded& request) const
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto found = scripted.find (request.path);
        if (found != scripted.end())
            return found->second;
    }

    return defaultReply (request);
}

// The flag is not reset, so replies marked as held after this call go out at once.
void FakeService::release()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        released = true;
    }
    stopped.notify_all();
}

void FakeService::waitForRelease()
{
    std::unique_lock<std::mutex> lock (mutex);
    stopped.wait (lock, [this] { return stopping || released; });
}

// Shares the condition variable with release(), but its predicate looks only at stopping, so
// releasing held replies does not shorten a delay.
void FakeService::wait (int ms)
{
    std::unique_lock<std::mutex> lock (mutex);
    stopped.wait_for (lock, std::chrono::milliseconds (ms), [this] { return stopping; });
}
