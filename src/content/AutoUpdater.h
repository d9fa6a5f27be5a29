#pragma once

#include <juce_core/juce_core.h>

/** The update checker kept in the shared data. It remembers the full product
    name; nothing starts its thread until the updater window asks for it. */
class AutoUpdater : public juce::Thread
{
public:
    explicit AutoUpdater (juce::String fullProductName);
    ~AutoUpdater() override;

    const juce::String& getProductName() const noexcept { return productName; }

    void run() override;

private:
    juce::String productName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoUpdater)
};
