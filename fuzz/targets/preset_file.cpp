// Preset files: the bytes stand for a ".fx" file in the user's preset
// folder, loaded by name as the preset menus and program changes do.

#include "FuzzSupport.h"

#include <utility>

#include "core/InternalPlugin.h"

namespace
{
    InternalPlugin* processor = nullptr;
    const juce::String presetName ("Fuzzed");
    juce::File presetFile;

    void setUp()
    {
        processor = dynamic_cast<InternalPlugin*> (createPluginFilter());
        processor->prepareToPlay (48000.0, 64);

        // A preset of that name saved once, so that the catalogue knows its
        // file; the start-up jobs end first.
        for (int i = 0; i < 500 && processor->isBusy(); ++i)
        {
            FuzzSupport::drainMessages();
            juce::Thread::sleep (10);
        }
        processor->meta.setProperty ("name", presetName, nullptr);
        processor->savePresetFile();
        presetFile = processor->getPresetFile (presetName);
        FuzzSupport::require (presetFile.existsAsFile(), "the preset file of the run exists");
    }

    int run (const uint8_t* data, size_t size)
    {
        presetFile.replaceWithData (data, size);

        processor->clearLastRequestedPreset();
        processor->loadPresetByName (presetName);
        FuzzSupport::drainMessages();
        return 0;
    }

    void tearDown()
    {
        delete std::exchange (processor, nullptr);
    }
}

FUZZ_TARGET (preset_file, setUp, run, tearDown)
