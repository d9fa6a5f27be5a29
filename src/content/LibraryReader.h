#pragma once

#include <juce_data_structures/juce_data_structures.h>

class LibraryManager;

/** Loads the library's section files once, on the thread "Library Reader".

    The files are read and checked on this thread without the library's lock;
    what was read is handed to the library on the message thread, in one
    step. A reader asked to stop hands nothing over, so the library then
    leaves those files as they are. */
class LibraryReader : public juce::Thread
{
public:
    explicit LibraryReader (LibraryManager& owner);
    ~LibraryReader() override;

    void run() override;

    /** Reads one section file: an invalid tree when it is missing or holds no
        readable tree; a file that exists but cannot be opened is deleted. */
    static juce::ValueTree readSectionFile (const juce::File& file);

    static constexpr int ownStopWaitMs = 2000;

private:
    // Made on the constructing thread; the reader only copies it.
    juce::WeakReference<LibraryManager> manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryReader)
};
