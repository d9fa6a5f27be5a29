/*
 * Keeps, for each root folder asked about, a record of the folders below it and an index of their
 * preset names. Each query except changesSeen first runs walk, which brings the records up to date
 * with the disk, and then takes the lock again to read the result. Another thread may update the
 * same root in between, so a query looks everything up afresh. The index holds pointers into the
 * records, so a record's files and names may be replaced only between unindex and reindex.
 */
#include "core/PresetFileListing.h"

#include <chrono>
#include <set>
#include <unordered_set>
#include <utility>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
    // A folder changed more recently than this is read again at every call:
    // a change within the file system's clock step leaves its time as it was.
    constexpr auto settleTime = std::chrono::seconds (2);

    juce::String textOf (const fs::path& path) { return juce::String (juce::CharPointer_UTF8 (path.c_str())); }

    bool isPresetFile (const fs::path& path) { return textOf (path.extension()).equalsIgnoreCase (".fx"); }

}

// Upper case makes "Bass" and "bass" one key, and std::string compares keys byte by byte, which
// fixes the index order.
std::string PresetFileListing::keyOf (const juce::String& name)
{
    return name.toUpperCase().toStdString();
}

// Adds an empty tree for a root not seen before. Later insertions leave the reference valid, but
// it may be used only while the lock is held.
PresetFileListing::Tree& PresetFileListing::treeOf (const juce::File& root)
{
    return trees[root.getFullPathName().toStdString()];
}

std::vector<std::string> PresetFileListing::walk (const juce::File& root)
{
    // Taken before any folder is read, so a folder that changes during the walk is not taken for
    // settled.
    const auto now = fs::file_time_type::clock::now();
    const auto rootPath = root.getFullPathName().toStdString();

    std::set<std::pair<dev_t, ino_t>> visited;
    std::vector<std::string> met;
    std::vector<fs::path> pending { fs::path (rootPath) };

    while (! pending.empty())
    {
        const auto path = std::move (pending.back());
        pending.pop_back();

        // One look at the folder gives its identity and its time; a link
        // back to a folder above is followed once, like every folder.
        struct stat info {};
        if (::stat (path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode) || ! visited.insert ({ info.st_dev, info.st_ino }).second)
            continue;

        std::error_code error;
        // Read before the folder's entries: a change made while they are being listed leaves a
        // later time on disk than the one recorded, so the next walk reads the folder again.
        const auto modified = fs::last_write_time (path, error);
        if (error)
            continue;

        const auto key = path.string();
        std::vector<fs::path> below;
        auto current = false;
        {
            const std::lock_guard<std::mutex> hold (lock);
            auto& known = treeOf (root).known;
            if (const auto it = known.find (key); it != known.end() && it->second.settled && it->second.modified == modified)
            {
                // Copied, because another thread may replace the record once the lock is released.
                below = it->second.folders;
                current = true;
            }
        }

        if (! current)
        {
            Folder folder;
            folder.modified = modified;
            // A folder changed 1 second before the walk stays unsettled and is read again next
            // time; one changed 3 seconds before is trusted until its time differs.
            folder.settled = now - modified > settleTime;
            for (fs::directory_iterator it (path, fs::directory_options::skip_permission_denied, error), end;
                 ! error && it != end;
                 it.increment (error))
            {
                std::error_code entryError;
                if (it->is_directory (entryError))
                {
                    folder.folders.push_back (it->path());
                }
                else if (it->is_regular_file (entryError) && isPresetFile (it->path()))
                {
                    folder.files.emplace_back (textOf (it->path()));
                }
            }

            // A folder read only in part is left out of met, so its old record is dropped below
            // and a later walk starts it afresh.
            if (error)
                continue;

            below = folder.folders;
            const std::lock_guard<std::mutex> hold (lock);
            auto& tree = treeOf (root);
            auto& record = tree.known[key];
            // The index points at the elements of record.files and record.names, so an unchanged
            // list is kept in place, not swapped for an equal one. The same files listed in
            // another order count as a change.
            if (record.files == folder.files)
            {
                // Read again to be sure, and found as it was: the index stays.
                record.modified = folder.modified;
                record.settled = folder.settled;
                record.folders = std::move (folder.folders);
            }
            else
            {
                for (const auto& file : folder.files)
                {
                    folder.names.push_back (file.getFileNameWithoutExtension());
                    folder.keys.push_back (keyOf (folder.names.back()));
                }
                // unindex finds entries by the addresses of the old files, so it has to run before
                // the move frees them; reindex then enters the addresses of the new ones.
                unindex (tree.index, record);
                record = std::move (folder);
                reindex (tree.index, record);
                ++tree.changes;
            }
        }

        met.push_back (key);
        // Pushed in reverse, so that the first subfolder is popped next and the walk goes depth
        // first in the order listed.
        pending.insert (pending.end(), below.rbegin(), below.rend());
    }

    // Folders that are gone, or were not reached this time, are forgotten.
    const std::unordered_set<std::string> reached (met.begin(), met.end());
    const std::lock_guard<std::mutex> hold (lock);
    auto& tree = treeOf (root);
    for (auto it = tree.known.begin(); it != tree.known.end();)
    {
        if (reached.count (it->first) == 0)
        {
            unindex (tree.index, it->second);
            it = tree.known.erase (it);
            ++tree.changes;
        }
        else
        {
            ++it;
        }
    }

    return met;
}

// Matches by address, so a file of the same name in another folder keeps its entry. A key left
// without files is removed, which keeps index.size() equal to the number of distinct names.
void PresetFileListing::unindex (Index& index, const Folder& folder)
{
    for (size_t i = 0; i < folder.files.size(); ++i)
    {
        if (const auto it = index.find (folder.keys[i]); it != index.end())
        {
            auto& named = it->second;
            named.erase (std::remove_if (named.begin(), named.end(), [f = &folder.files[i]] (const Named& n) { return n.file == f; }), named.end());
            if (named.empty())
                index.erase (it);
        }
    }
}

void PresetFileListing::reindex (Index& index, Folder& folder)
{
    for (size_t i = 0; i < folder.files.size(); ++i)
    {
        index[folder.keys[i]].push_back ({ &folder.files[i], &folder.names[i] });
    }
}

// Needs at least one entry. File times are looked up only when several files share the name; on
// equal times the earlier entry stays.
const PresetFileListing::Named& PresetFileListing::newestOf (const std::vector<Named>& named)
{
    const auto* newest = &named.front();
    if (named.size() > 1)
        for (const auto& n : named)
            if (n.file->getLastModificationTime() > newest->file->getLastModificationTime())
                newest = &n;
    return *newest;
}

juce::Array<juce::File> PresetFileListing::filesBelow (const juce::File& root)
{
    const auto met = walk (root);

    juce::Array<juce::File> found;
    const std::lock_guard<std::mutex> hold (lock);
    const auto& known = treeOf (root).known;
    for (const auto& key : met)
        if (const auto it = known.find (key); it != known.end())
            for (const auto& file : it->second.files)
                found.add (file);
    return found;
}

juce::StringArray PresetFileListing::namesBelow (const juce::File& root)
{
    std::uint64_t changes = 0;
    return namesBelow (root, changes);
}

juce::StringArray PresetFileListing::namesBelow (const juce::File& root, std::uint64_t& changes)
{
    walk (root);

    juce::StringArray names;
    const std::lock_guard<std::mutex> hold (lock);
    const auto& tree = treeOf (root);
    names.ensureStorageAllocated ((int) tree.index.size());
    for (const auto& [key, named] : tree.index)
        if (! named.empty())
            names.add (*named.front().name);
    // Read under the same lock as the names, so the count belongs to exactly this list.
    changes = tree.changes;
    return names;
}

std::uint64_t PresetFileListing::changesSeen (const juce::File& root)
{
    const std::lock_guard<std::mutex> hold (lock);
    return treeOf (root).changes;
}

juce::File PresetFileListing::newestNamed (const juce::File& root, const juce::String& name)
{
    walk (root);

    const std::lock_guard<std::mutex> hold (lock);
    const auto& index = treeOf (root).index;
    if (const auto it = index.find (keyOf (name)); it != index.end() && ! it->second.empty())
        return *newestOf (it->second).file;
    return {};
}

// Treats the index as a ring. With A, B and C listed and current B, going forward offers C, A, B
// and going back offers A, C, B, so a listed current comes last.
bool PresetFileListing::stepFrom (const juce::File& root, const juce::String& current, int direction,
                                  const std::function<bool (const juce::String&, const juce::File&)>& take)
{
    walk (root);

    // A few names at a time are taken out of the index, so that `take` runs
    // without the lock; the index may change between two batches.
    constexpr size_t batch = 8;
    const auto forward = direction > 0;
    const auto currentKey = keyOf (current);

    std::string cursor;
    size_t offered = 0, total = 0;
    auto first = true;

    for (;;)
    {
        std::vector<std::pair<juce::String, juce::File>> candidates;
        {
            const std::lock_guard<std::mutex> hold (lock);
            const auto& index = treeOf (root).index;
            total = index.size();
            if (total == 0 || offered >= total)
                return false;

            auto it = index.end();
            if (first)
            {
                const auto at = index.find (currentKey);
                if (at != index.end())
                    it = forward ? std::next (at) : (at == index.begin() ? std::prev (index.end()) : std::prev (at));
                else
                    it = forward ? index.begin() : (total > 1 ? std::prev (index.end(), 2) : index.begin());
                if (it == index.end())
                    it = index.begin();
                first = false;
            }
            else
            {
                // Both searches work even if the cursor's key has been removed meanwhile:
                // upper_bound gives the next greater key, and the entry before lower_bound is the
                // next smaller one.
                it = forward ? index.upper_bound (cursor) : index.lower_bound (cursor);
                if (! forward)
                    it = it == index.begin() ? std::prev (index.end()) : std::prev (it);
                else if (it == index.end())
                    it = index.begin();
            }

            // Stops at total, so 3 names give 3 candidates and not 8, and 10 names give 8 and then
            // 2.
            for (size_t k = 0; k < batch && offered + candidates.size() < total; ++k)
            {
                const auto& newest = newestOf (it->second);
                // Copies the name and file, since the pointers may dangle once the lock is
                // released.
                candidates.emplace_back (*newest.name, *newest.file);
                cursor = it->first;

                if (forward)
                    it = std::next (it) == index.end() ? index.begin() : std::next (it);
                else
                    it = it == index.begin() ? std::prev (index.end()) : std::prev (it);
            }
        }

        for (const auto& [name, file] : candidates)
        {
            ++offered;
            if (take (name, file))
                return true;
        }
    }
}
