#pragma once

#include "platform/AppConfig.h"

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib { class Server; }

/** A stand-in for the maker's web service: an HTTP server on 127.0.0.1 at a
    free port, in this process, under the base path "/api/".

    It records every request (method, path below the base, the raw query
    string, and the form fields in the order they arrived: URL-encoded posts,
    multipart parts and query strings) and answers each path as scripted:
    JSON, an HTML error page, a file, a body cut short, or a reply after a
    delay. Unscripted paths get the service's usual answer for that endpoint
    (defaultReply: account records, search pages, catalogue records,
    purchases, preset and media files, news, adverts, versions, reports);
    any other path gets {"ok":true}. Delays end early when the service stops. */
class FakeService
{
public:
    struct Field
    {
        std::string name, value, fileName;
        bool isFile = false;
    };

    struct Recorded
    {
        std::string method, path;
        std::string query;  ///< what followed "?" in the request target, raw
        std::vector<Field> fields;

        std::vector<std::string> fieldNames() const;
        std::string field (const std::string& name) const;
    };

    struct Reply
    {
        int status = 200;
        std::string body = R"({"ok":true})";
        std::string contentType = "application/json";
        int delayMs = 0;
        bool truncated = false; ///< announces the whole length, sends half, then drops the connection
        bool held = false;      ///< waits for release() before answering

        static Reply json (std::string text, int delay = 0);
        static Reply page (int status, std::string html);
        static Reply file (std::string bytes, int delay = 0);
        static Reply cutShort (std::string text);
        static Reply empty();
        static Reply error (const std::string& key, const std::string& text);

        /** Bodies no service should send, by name: "html", "binary",
            "deep" (nesting past any sane depth), "wide" (20,000 members),
            "wrongTypes" (every key a client reads, with the wrong type),
            "topLevelScalar", "hugeNumber" (past a double's range),
            "longInteger" (past 64 bits). */
        static Reply hostile (const std::string& kind);
        static std::vector<std::string> hostileKinds();
    };

    FakeService();
    ~FakeService();

    int getPort() const noexcept { return port; }
    juce::String baseUrl() const;

    /** A configuration whose service is this fake. */
    AppConfig config() const;

    /** Points the maker folder's config.json and the web clients at this fake. */
    void becomeTheService() const;

    void script (const std::string& path, Reply reply);

    /** Back to the usual answers everywhere. */
    void clearScripts();

    /** The answer an unscripted request to the path gets. */
    Reply defaultReply (const Recorded& request) const;

    /** Lets every held reply go. */
    void release();

    std::vector<Recorded> requests() const;
    std::vector<Recorded> requestsTo (const std::string& path) const;
    size_t count() const;

private:
    void record (Recorded r);
    Reply replyFor (const Recorded& request) const;
    void wait (int ms);
    void waitForRelease();

    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    int port = -1;

    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false, released = false;
    std::vector<Recorded> log;
    std::map<std::string, Reply> scripted;
};
