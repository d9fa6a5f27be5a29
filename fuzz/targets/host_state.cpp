// Host state: the bytes a host hands to setStateInformation (binary
// trees, JUCE's XML-in-binary layout, nested LFO state), then the state
// saved back and one block processed with whatever was restored.

#include "FuzzSupport.h"

#include <utility>

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
    juce::AudioProcessor* processor = nullptr;
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;

    void setUp()
    {
        processor = createPluginFilter();
        processor->prepareToPlay (48000.0, 64);
    }

    int run (const uint8_t* data, size_t size)
    {
        if (size > (size_t) std::numeric_limits<int>::max())
            return 0;

        processor->setStateInformation (data, (int) size);
        FuzzSupport::drainMessages();

        juce::MemoryBlock saved;
        processor->getStateInformation (saved);

        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (ch, i, (float) ((i % 16) - 8) / 8.0f);
        processor->processBlock (block, midi);
        return 0;
    }

    void tearDown()
    {
        delete std::exchange (processor, nullptr);
    }
}

FUZZ_TARGET (host_state, setUp, run, tearDown)
