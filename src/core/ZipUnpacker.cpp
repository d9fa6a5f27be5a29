/*
 * Unpacks a zip archive into a folder tree by way of two temporary folders, one for new files and
 * one for those they replace. The archive's directory is first read straight from its bytes, so
 * that names and declared sizes can be judged before juce::ZipFile opens it. Entries are then
 * written to staging, the staged files become a sorted list of placements, and these are moved one
 * by one. Each placement records how far it got, which is what the undo works from. The temporary
 * folders are deleted on leaving install, whatever its result.
 */
#include "core/ZipUnpacker.h"

#include "core/Shared.h"
#include "platform/FileOps.h"

#include <algorithm>
#include <cstring>

namespace
{
    /** Deletes a folder tree when it goes out of scope. */
    struct ScopedFolder
    {
        explicit ScopedFolder (juce::File f) : folder (std::move (f)) {}
        // False means links are not followed: a link inside the folder is removed, not what it
        // points to. When the folder was never created there is nothing to delete.
        ~ScopedFolder() { folder.deleteRecursively (false); }
        juce::File folder;
    };

    /** Writes one entry, never more bytes than it declared: an entry that
        unpacks to more is refused as soon as it passes its size. */
    bool writeEntry (juce::ZipFile& archive, int index, const juce::File& destination, const std::function<bool()>& shouldStop)
    {
        // A file already at the destination is an error here, so stage clears a repeated entry's
        // earlier file first. On failure a partial file may stay behind; it goes when the staging
        // folder is deleted.
        std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (index));
        if (in == nullptr || ! destination.getParentDirectory().createDirectory() || destination.exists())
            return false;

        juce::FileOutputStream out (destination);
        if (! out.openedOk())
            return false;

        const auto expected = archive.getEntry (index)->uncompressedSize;
        constexpr int chunk = 1 << 16;
        juce::HeapBlock<char> buffer (chunk);
        juce::int64 written = 0;

        for (;;)
        {
            if (shouldStop != nullptr && shouldStop())
                return false;

            const auto n = in->read (buffer, chunk);
            if (n <= 0)
                break;

            // Counted before writing, so the excess never reaches the disk. With 100000 bytes
            // declared and two reads of 65536, the second makes 131072 and is refused with 65536
            // written.
            written += n;
            if (written > expected || ! out.write (buffer, (size_t) n))
                return false;
        }

        out.flush();
        // A read error also ends the loop, as n <= 0; comparing the totals catches it, along with
        // an entry shorter than it declared.
        return out.getStatus().wasOk() && written == expected && in->isExhausted();
    }

    /** Finds the central directory as juce::ZipFile does: the end record's
        offset (moved back to a record signature just before it, when there is
        one) and its count of entries; 0 when there is no end record. */
    juce::int64 findCentralDirectory (juce::InputStream& input, int& numEntries)
    {
        juce::BufferedInputStream in (input, 8192);
        in.setPosition (in.getTotalLength());
        auto pos = in.getPosition();
        // The search runs backwards from the end of the file and gives up after the last 1 MiB.
        const auto lowest = juce::jmax ((juce::int64) 0, pos - 1048576);
        char buffer[32] = {};

        while (pos > lowest)
        {
            in.setPosition (pos - 22);
            pos = in.getPosition();
            // Keeps the first four bytes of the block just searched, which follow the next block
            // in the file. A signature starting at i = 20 has its last two bytes in buffer[22] and
            // buffer[23].
            std::memcpy (buffer + 22, buffer, 4);

            if (in.read (buffer, 22) != 22)
                return 0;

            for (int i = 0; i < 22; ++i)
            {
                if (juce::ByteOrder::littleEndianInt (buffer + i) != 0x06054b50)
                    continue;

                in.setPosition (pos + i);
                in.read (buffer, 22);
                numEntries = juce::ByteOrder::littleEndianShort (buffer + 10);
                auto offset = (juce::int64) juce::ByteOrder::littleEndianInt (buffer + 16);

                // An offset of 1000 whose signature really begins at 996 is returned as 996; if
                // neither place has the signature, the stored offset is returned unchanged.
                if (offset >= 4)
                {
                    in.setPosition (offset);
                    if (in.readInt() != 0x02014b50)
                    {
                        in.setPosition (offset - 4);
                        if (in.readInt() == 0x02014b50)
                            offset -= 4;
                    }
                }

                return offset;
            }
        }

        return 0;
    }

    /** What the central directory says of one entry. */
    struct DirectoryRecord
    {
        bool textName = true; ///< the name is UTF-8 text
        // 64 bits wide because the sizes are summed: the directory stores 32-bit sizes and a
        // 16-bit entry count, so the totals cannot overflow.
        juce::int64 compressedSize = 0, uncompressedSize = 0;
    };

    /** The records of the central directory, walked record by record exactly
        as juce::ZipFile walks it (so one per entry it reads, in its order);
        false when the file cannot be read. */
    bool readDirectory (const juce::File& zipFile, std::vector<DirectoryRecord>& records)
    {
        juce::FileInputStream in (zipFile);
        if (! in.openedOk())
            return false;

        int numEntries = 0;
        const auto directory = findCentralDirectory (in, numEntries);
        const auto total = in.getTotalLength();

        // Where juce::ZipFile finds no directory it reads no entries.
        if (directory < 0 || directory >= total)
            return true;

        const auto size = (size_t) (total - directory);
        juce::MemoryBlock headers;
        in.setPosition (directory);
        // Too short a read leaves the list empty yet still returns true. An empty list passes the
        // limits, and it is stage that refuses an archive without entries.
        if (in.readIntoMemoryBlock (headers, (ssize_t) size) != size)
            return true;

        const auto* data = static_cast<const char*> (headers.getData());
        size_t pos = 0;

        // A record has 46 fixed bytes, then name, extra field and comment. Both bounds are tested
        // before the name is touched, so a record cut off by the end of the data ends the walk.
        for (int i = 0; i < numEntries && pos + 46 <= size; ++i)
        {
            const auto* record = data + pos;
            const auto nameLength = (size_t) juce::ByteOrder::littleEndianShort (record + 28);
            if (pos + 46 + nameLength > size)
                break;

            DirectoryRecord r;
            r.textName = juce::CharPointer_UTF8::isValidString (record + 46, (int) nameLength);
            r.compressedSize = (juce::int64) juce::ByteOrder::littleEndianInt (record + 20);
            r.uncompressedSize = (juce::int64) juce::ByteOrder::littleEndianInt (record + 24);
            records.push_back (r);

            // With a 12-byte name, a 9-byte extra field and no comment, the next record starts 67
            // bytes on.
            pos += 46 + nameLength + juce::ByteOrder::littleEndianShort (record + 30) + juce::ByteOrder::littleEndianShort (record + 32);
        }

        return true;
    }

    /** False when an entry juce::ZipFile would read has a name that is not
        UTF-8 text (it cannot hold such names and asserts on them). */
    bool hasTextEntryNames (const std::vector<DirectoryRecord>& records)
    {
        return std::all_of (records.begin(), records.end(), [] (const auto& r) { return r.textName; });
    }

    // Judges declared sizes only, so it holds just because writeEntry keeps each entry to its
    // declaration.
    bool fitsLimits (const std::vector<DirectoryRecord>& records, juce::int64 fileSize, const ZipUnpacker::Limits& limits)
    {
        if ((juce::int64) records.size() > (juce::int64) limits.entries)
            return false;

        juce::int64 unpacked = 0, packed = 0;
        for (const auto& r : records)
        {
            unpacked += r.uncompressedSize;
            packed += r.compressedSize;

            // With the default limits, 2 MiB from 10000 compressed bytes is refused, as 2097152
            // exceeds 1000000. An entry of exactly 1 MiB skips the ratio test, but still counts
            // towards the total.
            if (r.uncompressedSize > limits.ratioFloorBytes && (double) r.uncompressedSize > limits.ratio * (double) r.compressedSize)
                return false;
        }

        // Compressed sizes that add up to more than the file hold data it does not have.
        return unpacked <= limits.totalBytes && packed <= fileSize;
    }
}

ZipUnpacker::ZipUnpacker (juce::File targetFolder, juce::StringArray folders)
    : ZipUnpacker (std::move (targetFolder), std::move (folders), Limits())
{
}

ZipUnpacker::ZipUnpacker (juce::File targetFolder, juce::StringArray folders, Limits l)
    : target (std::move (targetFolder)), contentFolders (std::move (folders)), limits (l)
{
}

// Reads the global folders from Shared, so it must not be called while another file's globals are
// being initialised: that order is not fixed.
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
        // The wildcard may ignore case on some platforms, so the extension is compared exactly.
        // Links are passed over and stay where they are.
        if (f.getFileExtension() != ".zip" || ! f.existsAsFile() || f.isSymbolicLink())
            continue;

        // The result is ignored: a refused archive is deleted too, and is not tried again at the
        // next call.
        install (f);
        f.deleteFile();
    }
}

bool ZipUnpacker::resolveEntry (const juce::String& entryName, juce::File& destination) const
{
    // Done first so that the checks below see one kind of separator: "Samples\..\x" becomes
    // "Samples/../x" and is refused for its ".." part.
    const auto name = entryName.replaceCharacter ('\\', '/');

    // JUCE's getChildFile takes an absolute path as it stands and drops the parent folder, so such
    // names must be turned away before it is called.
    if (name.isEmpty() || name.startsWithChar ('/') || name.startsWithChar ('~') || name.containsChar (':'))
        return false;

    const auto parts = juce::StringArray::fromTokens (name, "/", {});
    for (const auto& part : parts)
        if (part == ".." || part == "." || part.containsAnyOf ("\r\n\t") || part.containsChar (0))
            return false;

    // The first part must match exactly, case included: where the list holds "Samples",
    // "samples/kick.wav" is refused.
    if (! contentFolders.isEmpty() && ! contentFolders.contains (parts[0]))
        return false;

    // Assigned before the last checks, so the caller may use destination only when the result is
    // true.
    destination = target.getChildFile (name);
    return FileOps::isInsideFolder (destination, target) && ! destination.isSymbolicLink();
}

// Does not look at the names. False also when the file cannot be opened; an archive with no
// entries passes.
bool ZipUnpacker::isWithinLimits (const juce::File& zipFile) const
{
    std::vector<DirectoryRecord> records;
    return readDirectory (zipFile, records) && fitsLimits (records, zipFile.getSize(), limits);
}

// Unpacks every entry to the path under staging that it would have under the target, so install
// can work out the destinations again from the staged files alone.
bool ZipUnpacker::stage (juce::ZipFile& archive, const juce::File& staging, const std::function<bool()>& shouldStop) const
{
    if (archive.getNumEntries() == 0)
        return false;

    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        if (shouldStop != nullptr && shouldStop())
            return false;

        const auto* entry = archive.getEntry (i);
        juce::File destination;

        // Links, and anything that would land outside the content folders, refuse the whole archive.
        if (entry == nullptr || entry->isSymbolicLink || ! resolveEntry (entry->filename, destination))
            return false;

        const auto staged = staging.getChildFile (destination.getRelativePathFrom (target));

        // The name is tested as the archive spells it, hence both separators.
        if (entry->filename.endsWithChar ('/') || entry->filename.endsWithChar ('\\'))
        {
            if (! staged.createDirectory())
                return false;
            continue;
        }

        // When two entries share a path the later one wins. A folder with content is not removed
        // by deleteFile, so a file entry of that name then fails in writeEntry.
        if (staged.exists())
            staged.deleteFile();

        if (! writeEntry (archive, i, staged, shouldStop))
            return false;
    }

    return true;
}

// Climbs from the file towards the target until it meets an existing folder, then creates
// downwards. For Samples/A/B/x.wav with only Samples present, missing becomes A, B. Each folder is
// recorded once made, so a failure part-way still leaves the earlier ones listed for rollBack.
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

// Stops at the first failure and undoes nothing itself; the flags and createdFolders tell rollBack
// what was done.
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
            // Set before the new file is moved in, so that if that move fails the old file is
            // still brought back.
            p.replaced = true;
        }

        if (! p.staged.moveFileTo (p.destination))
            return false;
        p.moved = true;
    }

    return true;
}

// Placements that were not reached have both flags false and are passed over. The new file is
// deleted first to free the path for the backup.
void ZipUnpacker::rollBack (std::vector<Placement>& placements, const juce::Array<juce::File>& createdFolders)
{
    for (auto it = placements.rbegin(); it != placements.rend(); ++it)
    {
        if (it->moved)
            it->destination.deleteFile();
        if (it->replaced)
            it->backup.moveFileTo (it->destination);
    }

    // Parents were recorded before their children, so going backwards empties a folder before its
    // own turn comes.
    for (int i = createdFolders.size(); --i >= 0;)
        createdFolders.getReference (i).deleteFile(); // only removes an empty folder
}

bool ZipUnpacker::install (const juce::File& zipFile, const std::function<bool()>& shouldStop) const
{
    if (! target.isDirectory() || ! zipFile.existsAsFile())
        return false;

    std::vector<DirectoryRecord> records;
    // The names have to be checked before the juce::ZipFile below is built, as it reads them in
    // its constructor.
    if (! readDirectory (zipFile, records) || ! hasTextEntryNames (records) || ! fitsLimits (records, zipFile.getSize(), limits))
        return false;

    const ScopedFolder staging (target.getNonexistentChildFile (".installing", {}, false));
    // Only a name is chosen here; placeAll creates the folder when it first replaces a file. After
    // a successful install the replaced files are deleted with it.
    const ScopedFolder backups (target.getNonexistentChildFile (".replaced", {}, false));
    if (! staging.folder.createDirectory())
        return false;

    {
        // The scope closes the archive before any file is moved. shouldStop goes no further than
        // this, so the moves are not interrupted.
        juce::ZipFile archive (zipFile);
        if (! stage (archive, staging.folder, shouldStop))
            return false;
    }

    // What was unpacked is checked again as it lies on disk before anything moves.
    std::vector<Placement> placements;
    for (const auto& entry : juce::RangedDirectoryIterator (staging.folder, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto f = entry.getFile();
        if (f.isSymbolicLink())
            return false;
        // Only files are placed and their parents are made on demand, so an empty folder in the
        // archive is not installed.
        if (entry.isDirectory())
            continue;

        const auto relative = f.getRelativePathFrom (staging.folder);
        juce::File destination;
        // A file may replace a file but not a folder, which placeAll would otherwise move to the
        // backups with all it holds.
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
