#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

/** A range that any thread reads, real-time safe, while another thread may
    change it. Every change publishes a new copy that is never changed again;
    readers get a reference to the current copy. Earlier copies are kept until
    the range goes, so a reader is never left with a freed one: changes are
    rare (set-up, and the range editor widening a range), and a change that
    leaves the range as it is publishes nothing. */
class PublishedRange
{
public:
    using Range = juce::NormalisableRange<float>;

    explicit PublishedRange (Range initial = { 0.0f, 1.0f });

    /** The current copy. Any thread, lock-free; valid while this lives. */
    const Range& get() const noexcept { return *current.load (std::memory_order_acquire); }
    const Range* operator->() const noexcept { return &get(); }

    /** Publishes a copy of the current range with the change applied. */
    template <typename Change>
    void update (Change&& change)
    {
        const juce::ScopedLock sl (writeLock);
        auto next = get();
        change (next);
        publishLocked (std::move (next));
    }

    void set (Range r);

private:
    std::atomic<const Range*> current { nullptr };
    std::vector<std::unique_ptr<const Range>> copies;
    juce::CriticalSection writeLock;

    void publishLocked (Range r);

    JUCE_DECLARE_NON_COPYABLE (PublishedRange)
};
