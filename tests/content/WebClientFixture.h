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
