#include "core/PresetFileListing.h"

#include <chrono>
#include <unordered_set>

namespace fs = std::filesystem;

namespace
{
    // A folder changed more recently than this is read again at every call:
    // a change within the file system's clock step leaves its time as it was.
    constexpr auto settleTime = std::chrono::seconds (2);

    juce::String textOf (const fs::path& path) { return juce::String (juce::CharPointer_UTF8 (path.c_str())); }

    bool isPresetFile (const fs::path& path) { return textOf (path.extension()).equalsIgnoreCase (".fx"); }
}

juce::Array<juce::File> PresetFileListing::filesBelow (const juce::File& root)
{
    const auto now = fs::file_time_type::clock::now();

    std::unordered_map<std::string, Folder> settled;
    std::unordered_set<std::string> visited;
    std::vector<fs::path> pending { fs::path (root.getFullPathName().toStdString()) };
    juce::Array<juce::File> found;

    while (! pending.empty())
    {
        const auto path = std::move (pending.back());
        pending.pop_back();

        // A link back to a folder above is followed once, like every folder.
        std::error_code error;
        const auto canonical = fs::canonical (path, error);
        if (error || ! visited.insert (canonical.string()).second)
            continue;

        const auto modified = fs::last_write_time (path, error);
        if (error)
            continue;

        Folder folder;
        auto readBefore = false;
        {
            const std::lock_guard<std::mutex> hold (lock);
            if (const auto it = known.find (path.string()); it != known.end() && it->second.modified == modified)
            {
                folder = it->second;
                readBefore = true;
            }
        }

        if (! readBefore)
        {
            folder.modified = modified;
            for (fs::directory_iterator it (path, fs::directory_options::skip_permission_denied, error), end;
                 ! error && it != end;
                 it.increment (error))
            {
                std::error_code entryError;
                if (it->is_directory (entryError))
                    folder.folders.push_back (it->path());
                else if (it->is_regular_file (entryError) && isPresetFile (it->path()))
                    folder.files.emplace_back (textOf (it->path()));
            }

            if (error)
                continue;
        }

        for (const auto& file : folder.files)
            found.add (file);
        pending.insert (pending.end(), folder.folders.rbegin(), folder.folders.rend());

        if (now - modified > settleTime)
            settled.emplace (path.string(), std::move (folder));
    }

    // Folders that are gone, or were not reached this time, are forgotten.
    const std::lock_guard<std::mutex> hold (lock);
    known = std::move (settled);
    return found;
}
