#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <vector>

/** Lets go of the replies that web clients drop, on a thread of its own: a
    reply converted from megabytes of JSON is a tree of up to hundreds of
    thousands of nodes, which would cost the message thread tens of
    milliseconds to free when the client tidies its list.

    A tree that is held only through its root is freed there. A tree of
    which some node is still held elsewhere is looked at again every 50 ms;
    one still held after two seconds (a screen that kept an entry) goes back
    to the message thread and is let go there, as before, so that no node
    anyone holds is touched off that thread. One per process, made
    by the first client and deleted when JUCE shuts down; the clients find
    it without making it again. */
class ReplyReleaser : private juce::Thread,
                      private juce::DeletedAtShutdown
{
public:
    ReplyReleaser();
    ~ReplyReleaser() override;

    JUCE_DECLARE_SINGLETON (ReplyReleaser, false)

    /** Takes the tree over; the caller keeps no handle to it. */
    void release (juce::ValueTree tree);

    /** Takes the trees over as one: they are freed together once nothing but
        these handles holds any of them, or any node of theirs, and go back
        to the message thread together if that takes too long. Handles the
        caller is about to drop (a closing screen's parts) may still be held
        when this is called. */
    void release (std::vector<juce::ValueTree> trees);

    /** True when nothing but the one handle holds the tree or any node of it. */
    static bool isHeldOnlyThrough (const juce::ValueTree& root);

private:
    juce::CriticalSection lock;
    std::vector<std::vector<juce::ValueTree>> pending; // under lock

    void run() override;

    JUCE_DECLARE_NON_COPYABLE (ReplyReleaser)
};
