#pragma once

#include "platform/ExternalLauncher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A link that hands its page to the user's browser through the external
    launcher (an argument list, never a shell), instead of JUCE's own browser
    launch. It shows a pointing hand and the address as its tooltip. The
    launcher belongs to the link's owner, who may replace it. Message thread. */
class LauncherLink : public juce::HyperlinkButton
{
public:
    LauncherLink (const juce::String& label, const juce::URL& page, std::unique_ptr<ExternalLauncher>& launcher);

    void clicked() override;

private:
    std::unique_ptr<ExternalLauncher>& launcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LauncherLink)
};
