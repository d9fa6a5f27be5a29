/*
 * Checks on which thread a large reply is freed once it has been handed to the releaser. A marker
 * object inside the tree records the thread that destroys it, and the test, which runs on the
 * message thread, compares that with its own. A reply nobody else holds must be freed elsewhere;
 * one with a node still in use must be freed on the message thread.
 */
#include "content/ReplyReleaser.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    /** Notes the thread it is freed on. */
    struct FreedOn : juce::ReferenceCountedObject
    {
        explicit FreedOn (std::atomic<std::thread::id>& where) : thread (where) {}
        // A default thread id means "not freed yet", which is what the test waits on.
        ~FreedOn() override { thread = std::this_thread::get_id(); }
        std::atomic<std::thread::id>& thread;
    };

    /** A reply of many entries, the last of which carries the marker. */
    juce::ValueTree replyMarkedWith (std::atomic<std::thread::id>& freedOn)
    {
        juce::ValueTree reply ("response"), list ("presets");
        for (int i = 0; i < 2000; ++i)
            list.appendChild (juce::ValueTree ("object").setProperty ("id", i, nullptr), nullptr);
        // The tree holds the only reference to the marker, so the marker dies with the last entry.
        list.getChild (1999).setProperty ("marker", new FreedOn (freedOn), nullptr);
        reply.appendChild (list, nullptr);
        return reply;
    }
}

TEST (ReplyReleaser, ARepliesTreeIsFreedOnItsOwnThreadUnlessANodeIsHeldElsewhereThenOnTheMessageThread)
{
    const auto messageThread = std::this_thread::get_id();

    for (const bool entryKept : { false, true })
    {
        // Declared outside the releaser's scope, because the marker writes to it when the tree is
        // freed.
        std::atomic<std::thread::id> freedOn {};
        juce::ValueTree kept;
        {
            ReplyReleaser releaser;
            auto reply = replyMarkedWith (freedOn);
            // Entry 5 is kept while the marker sits in entry 1999. Holding any one node therefore
            // decides the thread for the rest of the tree.
            if (entryKept)
                kept = reply.getChild (0).getChild (5);

            EXPECT_EQ (ReplyReleaser::isHeldOnlyThrough (reply), ! entryKept);
            // Moved, so that the test's own handle does not count as another holder.
            releaser.release (std::move (reply));

            // The loop has to run here, since in the second case the freeing is done by the
            // message thread itself.
            ASSERT_TRUE (pumpMessagesUntil ([&] { return freedOn.load() != std::thread::id(); }, 10000)) << entryKept;
        }

        if (entryKept)
        {
            EXPECT_EQ (freedOn.load(), messageThread);
            EXPECT_EQ ((int) kept["id"], 5); // what a screen kept is whole
        }
        else
        {
            EXPECT_NE (freedOn.load(), messageThread);
        }
    }
}
