#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The local content library of the process: samples, tracks, presets and packs. */
class LibraryManager
{
public:
    LibraryManager();
    ~LibraryManager();

    /** The child of the presets tree whose type is name, created when missing. */
    juce::ValueTree getSection (const juce::String& name);

    juce::CriticalSection& getLock() noexcept { return lock; }

private:
    juce::CriticalSection lock;
    juce::ValueTree presets { "Presets" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryManager)
};
