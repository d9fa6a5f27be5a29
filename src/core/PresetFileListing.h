#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

/** The ".fx" files below a folder, at any depth, as they are on disk at the
    time of the call, without reading every folder every time: a folder is
    read again only when its own modification time has changed since it was
    last read (a file created, deleted or renamed in it changes that time),
    and a folder changed in the last few seconds is always read again, so
    that two changes within the clock's resolution are never mistaken for one.
    A walk of a library of many packs is then a look at each folder's time.

    Any thread; the folders are read outside the lock, so one caller never
    waits for another's reading. */
class PresetFileListing
{
public:
    PresetFileListing() = default;

    juce::Array<juce::File> filesBelow (const juce::File& root);

private:
    struct Folder
    {
        std::filesystem::file_time_type modified;
        std::vector<juce::File> files;
        std::vector<std::filesystem::path> folders;
    };

    std::mutex lock;
    std::unordered_map<std::string, Folder> known;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetFileListing)
};
