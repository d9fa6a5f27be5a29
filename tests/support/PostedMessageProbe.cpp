/*
 * A poster thread keeps at most one message in flight, and the message thread records how long
 * each took to arrive. Both work on one shared State of atomics, which the readers combine into a
 * figure that also covers a message still waiting. A separate helper turns a folder's files into
 * strings that can be compared.
 */
#include "support/PostedMessageProbe.h"

#include "support/HostHarness.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>

struct PostedMessageProbe::State
{
    std::atomic<bool> stop { false }, waiting { false };
    std::atomic<double> postedAt { 0.0 }, longest { 0.0 };
    std::atomic<int> run { 0 };
};

PostedMessageProbe::PostedMessageProbe()
    : state (std::make_shared<State>())
{
    poster = std::thread ([s = state]
    {
        while (! s->stop.load())
        {
            if (! s->waiting.load())
            {
                s->waiting = true;
                s->postedAt = juce::Time::getMillisecondCounterHiRes();
                // Captures the state and not the probe, since a message still queued when the
                // probe is destroyed runs later.
                juce::MessageManager::callAsync ([s]
                {
                    const auto waited = juce::Time::getMillisecondCounterHiRes() - s->postedAt.load();
                    if (waited > s->longest.load())
                        s->longest = waited;
                    ++s->run;
                    // Cleared last: until then the poster may not post again and overwrite
                    // postedAt.
                    s->waiting = false;
                });
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });
}

PostedMessageProbe::~PostedMessageProbe()
{
    state->stop = true;
    poster.join();
}

double PostedMessageProbe::longestWaitMs() const
{
    // A message posted at 100 ms and still waiting at 400 ms counts as 300, even if the longest
    // finished wait was 4.
    const auto pending = state->waiting.load() ? juce::Time::getMillisecondCounterHiRes() - state->postedAt.load() : 0.0;
    return juce::jmax (state->longest.load(), pending);
}

int PostedMessageProbe::messagesRun() const
{
    return state->run.load();
}

double PostedMessageProbe::longestWaitWhileIdleMs (int milliseconds)
{
    PostedMessageProbe probe;
    pumpMessages (milliseconds);
    return probe.longestWaitMs();
}

juce::StringArray filesOutside (const juce::File& root, const juce::File& leftOut)
{
    // The desktop's own caches (fonts) are no file of ours.
    const auto caches = root.getChildFile (".cache");

    juce::StringArray files;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
    {
        const auto& file = entry.getFile();
        if (! file.isAChildOf (leftOut) && ! file.isAChildOf (caches))
            files.add (file.getFullPathName() + " " + juce::String (entry.getFileSize()) + " "
                       + juce::String (entry.getModificationTime().toMilliseconds()));
    }
    // Directory iteration promises no order, so sorting makes lists of the same files compare
    // equal.
    files.sort (false);
    return files;
}
