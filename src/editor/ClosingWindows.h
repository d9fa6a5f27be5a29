#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <deque>

/** Windows that have been closed and are out of sight, going a part per tick
    (SettingsWindow::close for a content that WindsDownOnClose).

    Each closed window leaves two parts: its content, taken out of the window,
    and the top-level component that held the window on the desktop (its
    Screen, or the window itself when detached), hidden already. At a later
    tick the content goes, once it has wound down (or after a time limit,
    when its destructor waits for what is left); at the tick after, the top
    level with its window and its peer. Closings go in the order they were
    made.

    A processor's closed windows go at once when the processor goes
    (`finishFor`), and whatever is left when JUCE shuts down goes then. A part
    deleted by someone else meanwhile is skipped. One per process. Message
    thread, but for finishFor (with the message thread held). */
class ClosingWindows : private juce::Timer,
                       private juce::DeletedAtShutdown
{
public:
    ClosingWindows() = default;
    ~ClosingWindows() override;

    JUCE_DECLARE_SINGLETON (ClosingWindows, false)

    /** Takes both parts over. `owner` is the processor the content belongs
        to (nullptr for screens of the whole process). */
    void add (juce::Component* content, juce::Component* topLevel, const juce::AudioProcessor* owner);

    /** Deletes at once what is left of the processor's closed windows. */
    static void finishFor (const juce::AudioProcessor* owner);

    /** The number of closed windows not gone yet. Any thread. */
    static int getNumClosing() noexcept { return numClosing.load(); }

    /** How often a part goes, and how long a content may take to wind down. */
    static constexpr int tickMs = 4, windDownTicks = 250;

private:
    struct Closing
    {
        juce::Component::SafePointer<juce::Component> content, topLevel;
        const juce::AudioProcessor* owner = nullptr;
        int waitedTicks = 0;
    };

    std::deque<Closing> closing;
    static inline std::atomic<int> numClosing { 0 }; // closing's size, for any thread

    static void deleteParts (Closing&);
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (ClosingWindows)
};
