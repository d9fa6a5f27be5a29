/*
 * Loads the section files one by one on a worker thread and posts the whole set in a single
 * message. A stop seen between two files or after the last ends the run before anything is posted.
 */
#include "content/LibraryReader.h"

#include "content/LibraryManager.h"
#include "core/BoundedTreeReader.h"
#include "core/Shared.h"

LibraryReader::LibraryReader (LibraryManager& owner)
    : juce::Thread ("Library Reader"), manager (&owner)
{
}

LibraryReader::~LibraryReader()
{
    stopThread (ownStopWaitMs);
}

juce::ValueTree LibraryReader::readSectionFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    juce::FileInputStream in (file);
    if (! in.openedOk())
    {
        file.deleteFile();
        return {};
    }

    // A large library is legitimate; the limits only keep damaged files
    // from hanging or crashing the load.
    BoundedTreeReader::Limits limits;
    limits.maxBytes = 512u * 1024u * 1024u;
    limits.maxChildren = 2000000;
    limits.maxNodes = 8000000;
    return BoundedTreeReader::readFromStream (in, limits);
}

void LibraryReader::run()
{
    LibraryManager::LoadedSections content;

    for (size_t i = 0; i < content.trees.size(); ++i)
    {
        if (threadShouldExit())
            return;

        // One index picks both the slot and the section name, so the two arrays must keep the same
        // order.
        content.trees[i] = readSectionFile (libraryFolder.getChildFile (LibraryManager::sectionNames()[i].toString()));
    }

    if (threadShouldExit())
        return;

    juce::MessageManager::callAsync ([library = manager, content]() mutable
    {
        // The library may be gone before this message runs; the reference is then null and the
        // trees are dropped.
        if (auto* m = library.get())
            m->handOverLoadedSections (std::move (content));
    });
}
