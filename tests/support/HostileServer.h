#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib { class Server; }

/** A web server that misbehaves on purpose, on a loopback address of this
    machine (127.0.0.1 by default; any 127.x.y.z works on Linux, which gives
    tests a second "host" that the address policy does not allow).

    Each path is scripted with one behaviour for GET and POST alike: a
    redirect, a body that trickles in slowly, or a large body with or without
    its length announced. It counts the requests per path. Everything it does
    ends when it is destroyed. */
class HostileServer
{
public:
    explicit HostileServer (const std::string& host = "127.0.0.1");
    ~HostileServer();

    /** "http://host:port/" followed by path. */
    juce::String url (const juce::String& path) const;

    /** Answers with the status and a "Location" header. */
    void redirect (const std::string& path, int status, const std::string& location);

    /** Answers 200 and sends the body chunkBytes at a time, one chunk every intervalMs. */
    void trickle (const std::string& path, std::string body, size_t chunkBytes, int intervalMs);

    /** Answers 200 with size bytes of 'x'; unless announced, the end of the
        body is only known when the server closes the connection. */
    void large (const std::string& path, size_t size, bool announceLength);

    /** Answers 200 with this body. */
    void plain (const std::string& path, std::string body);

    size_t hits (const std::string& path) const;

private:
    struct Behaviour
    {
        enum Kind { plainBody, redirectTo, trickleBody, largeBody } kind = plainBody;
        int status = 200;
        std::string text;
        int intervalMs = 0;
        size_t size = 0;
        bool announce = false;
    };

    void script (const std::string& path, Behaviour b);
    bool pause (int ms);

    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    std::string host;
    int port = -1;

    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::map<std::string, Behaviour> scripted;
    std::map<std::string, size_t> counts;
};
