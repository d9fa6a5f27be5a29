/*
 * Does the writing for a range that is read without locks: a new copy is completed, added to the
 * kept ones and only then made current.
 */
#include "params/PublishedRange.h"

namespace
{
    bool sameRange (const juce::NormalisableRange<float>& a, const juce::NormalisableRange<float>& b) noexcept
    {
        // The conversion functions are set with the range and never changed
        // afterwards: the numbers tell a change.
        return a.start == b.start && a.end == b.end && a.interval == b.interval
            && a.skew == b.skew && a.symmetricSkew == b.symmetricSkew;
    }
}

PublishedRange::PublishedRange (Range initial)
{
    // Needs no lock, as no other thread can have the object yet.
    publishLocked (std::move (initial));
}

void PublishedRange::set (Range r)
{
    // Skips the comparison update goes through, so equal numbers with other mapping functions
    // still get published.
    const juce::ScopedLock sl (writeLock);
    copies.push_back (std::make_unique<const Range> (std::move (r)));
    current.store (copies.back().get(), std::memory_order_release);
}

void PublishedRange::publishLocked (Range r)
{
    if (const auto* now = current.load (std::memory_order_relaxed); now != nullptr && sameRange (*now, r))
        return;

    copies.push_back (std::make_unique<const Range> (std::move (r)));
    current.store (copies.back().get(), std::memory_order_release);
}
