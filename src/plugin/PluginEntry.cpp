#include "dsp/FendrilProcessor.h"

/** Called by JUCE's VST3 wrapper whenever the host creates the audio module.

    On Linux the wrapper runs JUCE's message loop on a thread of its own until
    the host attaches its run loop, so the host may call from another thread:
    the processor is then built while that message loop is held. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    const juce::MessageManagerLock messageThreadHeld;

    auto* processor = new FendrilProcessor();
    processor->mainInstance = true;
    processor->loadSettingsOnce();
    processor->registerParameters();
    return processor;
}
