#include "dsp/FendrilProcessor.h"

/** Called by JUCE's VST3 wrapper whenever the host creates the audio module. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new FendrilProcessor();
    processor->mainInstance = true;
    processor->loadSettingsOnce();
    processor->registerParameters();
    return processor;
}
