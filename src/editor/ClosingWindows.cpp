/*
 * Holds closed windows in a queue and deletes them in small steps from a timer. The timer works on
 * the front entry alone, so a content still winding down holds up those behind it. The destructor
 * and finishFor do not wait: they take entries out first, then delete content before top level.
 */
#include "editor/ClosingWindows.h"

#include "editor/WindsDownOnClose.h"

#include <vector>

JUCE_IMPLEMENT_SINGLETON (ClosingWindows)

ClosingWindows::~ClosingWindows()
{
    stopTimer();
    clearSingletonInstance();

    while (! closing.empty())
    {
        auto next = closing.front();
        closing.pop_front();
        --numClosing;
        deleteParts (next);
    }
}

void ClosingWindows::add (juce::Component* content, juce::Component* topLevel, const juce::AudioProcessor* owner)
{
    closing.push_back ({ content, topLevel, owner, 0 });
    ++numClosing;
    if (! isTimerRunning())
        startTimer (tickMs);
}

void ClosingWindows::finishFor (const juce::AudioProcessor* owner)
{
    auto* self = getInstanceWithoutCreating();
    if (self == nullptr)
        return;

    // Taken out of the queue before any goes: a destructor may close another window.
    std::vector<Closing> owned;
    for (auto it = self->closing.begin(); it != self->closing.end();)
    {
        if (it->owner == owner)
        {
            owned.push_back (*it);
            it = self->closing.erase (it);
            --numClosing;
        }
        else
        {
            ++it;
        }
    }

    for (auto& parts : owned)
        deleteParts (parts);
}

void ClosingWindows::deleteParts (Closing& parts)
{
    delete parts.content.getComponent();
    delete parts.topLevel.getComponent();
}

void ClosingWindows::timerCallback()
{
    if (closing.empty())
    {
        stopTimer();
        return;
    }

    auto& next = closing.front();

    if (auto* content = next.content.getComponent())
    {
        const auto* parts = dynamic_cast<const WindsDownOnClose*> (content);
        // Counts this entry's waits: 249 ticks return here and the 250th goes on, about one second
        // at 4 ms a tick.
        if (parts != nullptr && ! parts->hasWoundDown() && ++next.waitedTicks < windDownTicks)
            return;

        // Cleared before the delete, since the content's destructor may change the queue and leave
        // next dangling.
        next.content = nullptr;
        delete content;
        return;
    }

    // The top level goes at a tick of its own: its peer leaves the display there.
    const auto topLevel = next.topLevel;
    // The pointer was copied above because pop_front destroys the entry that next refers to.
    closing.pop_front();
    --numClosing;
    delete topLevel.getComponent();
}
