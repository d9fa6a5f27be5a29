#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <vector>

/** Ticks idle work together, so that an idle plug-in wakes the message
    thread once for all of it rather than once for each piece.

    The members are ticked one after the other in one message: by the group's
    own timer, or, while a window of the plug-in is open, at a frame of that
    window's clock (clockFrame), which wakes the message thread anyway. Two
    timers of their own would drift apart, as JUCE drops each timer's lateness
    when it restarts its countdown; a member of the group never does. At every
    frame the group also ticks at once any member that another thread has
    marked (markWoken, Member::isWoken), so work from the audio thread waits one frame,
    not one slow tick.

    One group serves the whole process (a SharedResourcePointer). Joining and
    ticking happen on the message thread; leaving on any thread (hosts build
    and destroy plug-ins on threads of their own), and a member that has left
    is never ticked again, except by a tick that is running at that moment,
    as with a juce::Timer stopped on another thread. */
class IdleTickGroup : private juce::Timer
{
public:
    /** What the group ticks. */
    class Member
    {
    public:
        virtual ~Member() = default;

        /** One slow tick. Message thread. */
        virtual void idleTick() = 0;

        /** True when another thread has marked work for the member. Any
            thread; never locks. */
        virtual bool isWoken() const noexcept = 0;
    };

    IdleTickGroup() = default;
    ~IdleTickGroup() override;

    /** Ticks the member every intervalMs, counted in the group's ticks
        (rounded up), from the group's next tick on. Message thread. */
    void join (Member& member, int intervalMs);

    /** The group leaves the member alone from now on. Any thread. */
    void leave (Member& member);

    /** Another thread has marked work for a member: the next frame looks for
        it. Any thread; never locks. */
    void markWoken() noexcept { anyWoken.store (true, std::memory_order_release); }

    /** A frame of a window's clock (its vblank). The group's ticks come at
        these frames, in their messages, for as long as they keep coming;
        without them the group's own timer ticks again. Message thread. */
    void clockFrame();

    static constexpr int periodMs = 50;

private:
    struct Entry
    {
        Member* member;
        int ticksPerTick; // the group's ticks from one of the member's to the next
        int ticksToGo;
    };

    juce::CriticalSection lock;
    std::vector<Entry> entries;
    std::atomic<int> numEntries { 0 };
    std::atomic<bool> anyWoken { false };
    juce::uint32 lastTickMs = 0, lastFrameMs = 0;

    /** Ticks the members that are due (all: a slow tick) or only the woken ones. */
    void tickMembers (bool slowTick);
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (IdleTickGroup)
};
