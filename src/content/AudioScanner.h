#pragma once

#include <juce_core/juce_core.h>

class LibraryManager;

/** Walks folders recursively on the thread "Audio Scanner" and lists every
    audio file in the library as a sample or a track.

    Each file is opened and measured without the library's lock; the results
    go to the library in small batches, each in one short hold of the lock. */
class AudioScanner : public juce::Thread
{
public:
    AudioScanner (LibraryManager& owner, juce::StringArray foldersToScan);
    ~AudioScanner() override;

    void run() override;

    const juce::StringArray& getFolders() const noexcept { return folders; }

    /** Files under a folder of this name are never listed (case-sensitive). */
    static constexpr const char* excludedFolderName = "Loranth";
    static constexpr size_t batchSize = 64;
    static constexpr double batchMaxMs = 20.0;
    static constexpr int ownStopWaitMs = 1000;

private:
    LibraryManager& manager;
    juce::StringArray folders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioScanner)
};
