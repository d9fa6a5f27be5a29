#include "core/ZipUnpacker.h"

#include "core/Shared.h"
#include "platform/FileOps.h"

#include <algorithm>

namespace
{
    /** Deletes a folder tree when it goes out of scope. */
    struct ScopedFolder
    {
        explicit ScopedFolder (juce::File f) : folder (std::move (f)) {}
        ~ScopedFolder() { folder.deleteRecursively (false); }
        juce::File folder;
    };

    bool writeEntry (juce::ZipFile& archive, int index, const juce::File& destination)
    {
        std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (index));
        if (in == nullptr || ! destination.getParentDirectory().createDirectory() || destination.exists())
            return false;

        juce::FileOutputStream out (destination);
        if (! out.openedOk())
            return false;

        const auto expected = archive.getEntry (index)->uncompressedSize;
        const auto written = out.writeFromInputStream (*in, -1);
        out.flush();
        return out.getStatus().wasOk() && written == expected && in->isExhausted();
    }
}

ZipUnpacker::ZipUnpacker (juce::File targetFolder, juce::StringArray folders)
    : target (std::move (targetFolder)), contentFolders (std::move (folders))
{
}

ZipUnpacker ZipUnpacker::forMakerFolder()
{
    return { userSupportFolder,
             { presetsFolder.getFileName(), "Samples", downloadsFolder.getFileName(), sampleBanksFolder.getFileName() } };
}

void ZipUnpacker::unpackAll() const
{
    if (! target.isDirectory())
        return;

    for (const auto& f : target.findChildFiles (juce::File::findFiles, false, "*.zip"))
    {
        if (f.getFileExtension() != ".zip" || ! f.existsAsFile() || f.isSymbolicLink())
            continue;

        install (f);
        f.deleteFile();
    }
}

bool ZipUnpacker::resolveEntry (const juce::String& entryName, juce::File& destination) const
{
    const auto name = entryName.replaceCharacter ('\\', '/');

    if (name.isEmpty() || name.startsWithChar ('/') || name.startsWithChar ('~') || name.containsChar (':'))
        return false;

    const auto parts = juce::StringArray::fromTokens (name, "/", {});
    for (const auto& part : parts)
        if (part == ".." || part == "." || part.containsAnyOf ("\r\n\t") || part.containsChar (0))
            return false;

    if (! contentFolders.isEmpty() && ! contentFolders.contains (parts[0]))
        return false;

    destination = target.getChildFile (name);
    return FileOps::isInsideFolder (destination, target) && ! destination.isSymbolicLink();
}

bool ZipUnpacker::stage (juce::ZipFile& archive, const juce::File& staging) const
{
    if (archive.getNumEntries() == 0)
        return false;

    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto* entry = archive.getEntry (i);
        juce::File destination;

        // Links, and anything that would land outside the content folders, refuse the whole archive.
        if (entry == nullptr || entry->isSymbolicLink || ! resolveEntry (entry->filename, destination))
            return false;

        const auto staged = staging.getChildFile (destination.getRelativePathFrom (target));

        if (entry->filename.endsWithChar ('/') || entry->filename.endsWithChar ('\\'))
        {
            if (! staged.createDirectory())
                return false;
            continue;
        }

        if (staged.exists())
            staged.deleteFile();

        if (! writeEntry (archive, i, staged))
            return false;
    }

    return true;
}

bool ZipUnpacker::createParentsOf (const juce::File& destination, juce::Array<juce::File>& createdFolders) const
{
    juce::Array<juce::File> missing;
    for (auto folder = destination.getParentDirectory(); folder != target && folder.isAChildOf (target); folder = folder.getParentDirectory())
    {
        if (folder.isDirectory())
            break;
        if (folder.exists())
            return false; // a file where a folder must go
        missing.insert (0, folder);
    }

    for (const auto& folder : missing)
    {
        if (! folder.createDirectory())
            return false;
        createdFolders.add (folder);
    }

    return true;
}

bool ZipUnpacker::placeAll (std::vector<Placement>& placements, juce::Array<juce::File>& createdFolders) const
{
    for (auto& p : placements)
    {
        if (! createParentsOf (p.destination, createdFolders) || ! FileOps::isInsideFolder (p.destination, target))
            return false;

        if (p.destination.exists())
        {
            if (! p.backup.getParentDirectory().createDirectory() || ! p.destination.moveFileTo (p.backup))
                return false;
            p.replaced = true;
        }

        if (! p.staged.moveFileTo (p.destination))
            return false;
        p.moved = true;
    }

    return true;
}

void ZipUnpacker::rollBack (std::vector<Placement>& placements, const juce::Array<juce::File>& createdFolders)
{
    for (auto it = placements.rbegin(); it != placements.rend(); ++it)
    {
        if (it->moved)
            it->destination.deleteFile();
        if (it->replaced)
            it->backup.moveFileTo (it->destination);
    }

    for (int i = createdFolders.size(); --i >= 0;)
        createdFolders.getReference (i).deleteFile(); // only removes an empty folder
}

bool ZipUnpacker::install (const juce::File& zipFile) const
{
    if (! target.isDirectory() || ! zipFile.existsAsFile())
        return false;

    const ScopedFolder staging (target.getNonexistentChildFile (".installing", {}, false));
    const ScopedFolder backups (target.getNonexistentChildFile (".replaced", {}, false));
    if (! staging.folder.createDirectory())
        return false;

    {
        juce::ZipFile archive (zipFile);
        if (! stage (archive, staging.folder))
            return false;
    }

    // What was unpacked is checked again as it lies on disk before anything moves.
    std::vector<Placement> placements;
    for (const auto& entry : juce::RangedDirectoryIterator (staging.folder, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto f = entry.getFile();
        if (f.isSymbolicLink())
            return false;
        if (entry.isDirectory())
            continue;

        const auto relative = f.getRelativePathFrom (staging.folder);
        juce::File destination;
        if (! resolveEntry (relative, destination) || destination.isDirectory())
            return false;

        placements.push_back ({ f, destination, backups.folder.getChildFile (relative) });
    }

    // A fixed order, so that a failure part-way is always undone the same way.
    std::sort (placements.begin(), placements.end(), [] (const Placement& a, const Placement& b)
    {
        return a.destination.getFullPathName() < b.destination.getFullPathName();
    });

    juce::Array<juce::File> createdFolders;
    if (placeAll (placements, createdFolders))
        return true;

    rollBack (placements, createdFolders);
    return false;
}
