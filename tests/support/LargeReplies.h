#pragma once

#include "content/API_Adaptor.h"
#include "support/HostHarness.h"
#include "support/JsonAtTheCap.h"

#include <atomic>
#include <string>
#include <thread>

/** Stores the reply in the client as its worker does once a transfer has
    ended (converted on a thread of its own, then announced), running the
    message loop meanwhile; false when that took longer than the time given.
    For replies whose transfer alone would outlast the client's deadline on a
    loaded machine under the sanitizers. */
inline bool storeAsTheWorkerDoes (API_Adaptor& client, const juce::URL& url, const std::string& json, int timeoutMs = 120000)
{
    std::atomic<bool> done { false };
    std::thread worker ([&]
    {
        client.storeResult (url, juce::String::fromUTF8 (json.data(), (int) json.size()));
        client.sendChangeMessage();
        done = true;
    });

    const auto stored = pumpMessagesUntil ([&] { return done.load(); }, timeoutMs);
    worker.join();
    return stored;
}
