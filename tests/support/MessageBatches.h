#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <string>
#include <vector>

/** Sorts calls by the message they came in: the first note of a message
    posts another message that closes the batch once this one is done (JUCE
    runs the timers that are due together in one message). Message thread. */
class MessageBatches
{
public:
    ~MessageBatches() { *alive = false; }

    /** Notes a call, by a letter of the caller's choice. */
    void note (char tag)
    {
        if (! isOpen)
        {
            isOpen = true;
            juce::MessageManager::callAsync ([this, alive = alive] {
                if (! *alive)
                    return;
                closed.push_back (open);
                open.clear();
                isOpen = false;
            });
        }
        open += tag;
    }

    /** The letters noted in each message, batch by batch. */
    std::vector<std::string> closed;

    /** The closed batches that hold this letter. */
    std::vector<std::string> holding (char tag) const
    {
        std::vector<std::string> found;
        for (const auto& batch : closed)
            if (batch.find (tag) != std::string::npos)
                found.push_back (batch);
        return found;
    }

private:
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    std::string open;
    bool isOpen = false;
};
