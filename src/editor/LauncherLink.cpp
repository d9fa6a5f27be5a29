/*
 * Sends a clicked page to whatever launcher the owner's pointer holds at that moment, and does
 * nothing when it is null.
 */
#include "editor/LauncherLink.h"

LauncherLink::LauncherLink (const juce::String& label, const juce::URL& page, std::unique_ptr<ExternalLauncher>& l)
    : juce::HyperlinkButton (label, page), launcher (l)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (page.toString (false));
}

void LauncherLink::clicked()
{
    if (launcher != nullptr && ! getURL().isEmpty())
        launcher->openUrl (getURL());
}
