// The per-plug-in settings file with favourites, flags and MIDI maps,
// read as at start-up and written back as at close.

#include "FuzzSupport.h"

#include <utility>

#include "core/InternalPlugin.h"
#include "core/Shared.h"

namespace
{
    InternalPlugin* processor = nullptr;

    void setUp()
    {
        processor = dynamic_cast<InternalPlugin*> (createPluginFilter());
        FuzzSupport::drainMessages();
    }

    int run (const uint8_t* data, size_t size)
    {
        const auto file = midiMapsFolder.getChildFile (processor->getName());
        file.getParentDirectory().createDirectory();
        file.replaceWithData (data, size);

        processor->loadSettings();
        processor->saveSettings();
        FuzzSupport::drainMessages();
        return 0;
    }

    void tearDown()
    {
        delete std::exchange (processor, nullptr);
    }
}

FUZZ_TARGET (settings_file, setUp, run, tearDown)
