// A library section file ("Samples", "Tracks", "Presets", "Packs"), read as
// the library's reader reads it and handed to a running library as its loaded
// content, then looked up as the processor and the screens do. A damaged file
// reads as nothing; what is read is written back and reads the same again.

#include "FuzzSupport.h"

#include "content/LibraryManager.h"
#include "content/LibraryReader.h"
#include "core/Shared.h"

#include <limits>
#include <utility>

namespace
{
    LibraryManager* library = nullptr;

    void setUp()
    {
        library = new LibraryManager();

        for (int i = 0; i < 1000 && ! library->isLoaded(); ++i)
        {
            FuzzSupport::drainMessages();
            juce::Thread::sleep (5);
        }

        FuzzSupport::require (library->isLoaded(), "an empty library loads");
    }

    /** Empties the four sections for the next input. */
    void clearSections()
    {
        const juce::ScopedLock sl (library->getLock());
        for (auto* section : { &library->samples, &library->tracks, &library->presets, &library->packs })
        {
            section->removeAllChildren (nullptr);
            section->removeAllProperties (nullptr);
        }
    }

    int run (const uint8_t* data, size_t size)
    {
        libraryFolder.createDirectory();
        const auto file = libraryFolder.getChildFile ("Samples");
        file.replaceWithData (data, size);

        const auto tree = LibraryReader::readSectionFile (file);
        if (! tree.isValid())
            return 0;

        // What the reader accepts, the library's writer writes back the same.
        juce::MemoryOutputStream written;
        tree.writeToStream (written);
        file.replaceWithData (written.getData(), written.getDataSize());
        FuzzSupport::require (LibraryReader::readSectionFile (file).isEquivalentTo (tree), "a section reads back as it was written");

        LibraryManager::LoadedSections content;
        for (auto& section : content.trees)
            section = tree.createCopy();
        library->handOverLoadedSections (std::move (content));

        const auto first = tree.getChild (0);
        const auto firstName = first.getType().toString();
        const auto firstId = first["id"].isInt() ? (int) first["id"] : 1;

        // A stored counter may be any number, the lowest one included.
        const auto nextUID = library->getNextUID();
        const auto lastUID = nextUID > std::numeric_limits<int>::min() ? nextUID - 1 : nextUID;

        juce::ignoreUnused (library->findClip (firstId), library->findClip (lastUID),
                            library->isClipOwned (-1), library->getSection (firstName), library->getNextUID());
        library->storePacks (firstName, first);
        juce::ignoreUnused (library->getPackById (firstName, firstId),
                            library->getPackByName (firstName, first["name"].toString()));

        FuzzSupport::drainMessages();
        clearSections();
        return 0;
    }

    void tearDown()
    {
        clearSections();
        delete std::exchange (library, nullptr);
    }
}

FUZZ_TARGET (library_sections, setUp, run, tearDown)
