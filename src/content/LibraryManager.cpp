#include "content/LibraryManager.h"

LibraryManager::LibraryManager() = default;
LibraryManager::~LibraryManager() = default;

juce::ValueTree LibraryManager::getSection (const juce::String& name)
{
    const juce::ScopedLock sl (lock);

    if (name.isEmpty())
        return {};

    return presets.getOrCreateChildWithName (juce::Identifier (name), nullptr);
}
