#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FendrilProcessor;

/** The product's panel inside the editor. */
class FendrilUI : public juce::Component
{
public:
    explicit FendrilUI (FendrilProcessor& processor);
    ~FendrilUI() override;

    void paint (juce::Graphics&) override;

private:
    FendrilProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FendrilUI)
};
