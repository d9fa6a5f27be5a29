#pragma once

#include "content/API_Adaptor.h"
#include "core/Shared.h"
#include "support/FakeService.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

/** Counts the change messages of one web client, on the message thread; the
    client may go first. */
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (API_Adaptor& c) : client (&c) { c.addChangeListener (this); }

    ~ChangeCounter() override
    {
        if (auto* c = client.get())
            c->removeChangeListener (this);
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::WeakReference<API_Adaptor> client;
    int count = 0;
};

using Names = std::vector<std::string>;
using Values = std::vector<std::pair<std::string, std::string>>;

/** The shape of one request as the service must see it. */
struct RequestShape
{
    std::string method, path;
    Names fields;    ///< every field, in the order sent
    Values values;   ///< the values that matter
};

inline void expectShape (const FakeService::Recorded& seen, const RequestShape& shape)
{
    EXPECT_EQ (seen.method, shape.method);
    EXPECT_EQ (seen.path, shape.path);
    EXPECT_EQ (seen.fieldNames(), shape.fields);
    for (const auto& [name, value] : shape.values)
        EXPECT_EQ (seen.field (name), value) << name;
}

/** Every web-client test talks to its own fake service, with an empty user tree. */
class WebClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake.becomeTheService();
        API_Adaptor::setUserTree (juce::ValueTree ("userData"));
    }

    void TearDown() override
    {
        API_Adaptor::setServiceConfig (AppConfig());
    }

    juce::URL at (const juce::String& path) const { return juce::URL (fake.baseUrl() + path); }

    /** Waits (running the message loop) until the service has seen n requests in all. */
    bool waitForRequests (size_t n, int timeoutMs = 10000)
    {
        return pumpMessagesUntil ([&] { return fake.count() >= n; }, timeoutMs);
    }

    /** Waits until the client holds a stored reply for the URL's path. */
    static bool waitForResult (API_Adaptor& client, const juce::URL& url, int timeoutMs = 10000)
    {
        return pumpMessagesUntil ([&] { return client.getResult (url).timeMs != 0; }, timeoutMs);
    }

    /** Waits (running the message loop) for a request to the path beyond the
        first `before` ones, and returns it; an empty record on time-out. */
    FakeService::Recorded nextRequestTo (const std::string& path, size_t before, int timeoutMs = 5000)
    {
        if (! pumpMessagesUntil ([&] { return fake.requestsTo (path).size() > before; }, timeoutMs))
            return {};
        return fake.requestsTo (path)[before];
    }

    /** A user tree of a signed-in account, made the one requests read. */
    static juce::ValueTree signIn (const juce::String& email = "ana@example.com", int id = 7)
    {
        juce::ValueTree user ("userData");
        user.setProperty ("email", email, nullptr).setProperty ("id", id, nullptr);
        API_Adaptor::setUserTree (user);
        return user;
    }

    FakeService fake;
};

/** Lists the files (hidden ones too) below a folder, for "nothing left behind" checks. */
inline juce::StringArray filesBelow (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        names.add (entry.getFile().getRelativePathFrom (folder));
    names.sort (false);
    return names;
}
