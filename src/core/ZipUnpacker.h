#pragma once

#include <juce_core/juce_core.h>

/** Unpacks downloaded zip packs into the maker folder.

    Only regular files and folders are extracted: symbolic links, absolute
    paths and entries that would leave the folder are skipped, and nothing is
    written into a protected place (the user, settings and library files). */
class ZipUnpacker
{
public:
    ZipUnpacker (juce::File targetFolder, juce::Array<juce::File> protectedPlaces);

    /** Extracts every "*.zip" file lying directly in the target folder (lower
        case extension only) and deletes it afterwards. */
    void unpackAll() const;

    /** Extracts one zip; returns the number of entries written. Stops at the
        first entry that fails to extract. */
    int extract (const juce::File& zipFile) const;

    /** Whether an entry name may be written, and where. */
    bool resolveEntry (const juce::String& entryName, juce::File& destination) const;

private:
    juce::File target;
    juce::Array<juce::File> protectedPlaces;

    bool isProtected (const juce::File& f) const;
};
