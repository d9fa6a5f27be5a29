#pragma once

#include "core/IdlingTimer.h"
#include "editor/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** The busy overlay: while the processor loads a state or its web client
    downloads, it dims its parent and shows " Loading " or " Downloading "
    (with the download's progress) between growing dots. It never takes a
    click. Polls the processor every 100 ms; the processor may go first. */
class NotificationScreen : public ColorShiftingComponent,
                           private IdlingTimer
{
public:
    explicit NotificationScreen (InternalPlugin* processor);
    ~NotificationScreen() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override;
    void parentHierarchyChanged() override;

    /** The timer's work: shows or hides the overlay and moves the dots. */
    void poll();

    int getDotCount() const noexcept { return dotCount; }

    /** The text shown for a busy state ("" when idle), dots included. */
    juce::String getMessage() const;

    static constexpr int refreshMs = 100;

private:
    juce::WeakReference<InternalPlugin> plugin;
    int dotCount = 0;

    bool isDownloading() const;
    void fitToParent();
    bool tick() override
    {
        poll();
        return false;
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationScreen)
};
