#pragma once

#include "content/API_Adaptor.h"

/** What the user is told of a download that failed, or that was refused
    before it started. The web client stores either outcome as a result that
    carries API_Adaptor::downloadErrorKey: a failed transfer under the file:
    URL of its target, a refusal under the address asked for.

    Only the files a user asks for are told of: presets, audio clips, sample
    banks and pack installers. A picture (artwork, news, a profile) fails
    quietly: its box keeps its background. */
namespace FailedDownload
{
    /** The name of the file that the failed or refused download was for;
        empty when the result tells of no failed download. */
    juce::String fileNameOf (const API_Adaptor::Result& result);

    /** "Download Failed: <name> (<reason>)" for a failed or refused download
        of a file the user asked for; empty for any other result. */
    juce::String messageFor (const API_Adaptor::Result& result);
}
