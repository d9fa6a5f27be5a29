/*
 * Replaces files by way of a temporary sibling and tests whether a path lies inside a folder.
 * Replacing text goes through the general writer, so a failure before the rename leaves the old
 * target in place there too. Deleting a folder does not follow symbolic links.
 */
#include "platform/FileOps.h"

#include <climits>
#include <cstdlib>

bool FileOps::replaceFileContents (const juce::File& target,
                                   const std::function<bool (juce::OutputStream&)>& writer)
{
    if (target.getFullPathName().isEmpty() || target.isDirectory())
        return false;

    if (! target.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        // The enclosing block closes the stream before the rename below.
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;

        if (! writer (out))
            return false;

        // Buffered bytes may fail only when flushed, so the status is read afterwards.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

bool FileOps::replaceWithText (const juce::File& target, const juce::String& text)
{
    return replaceFileContents (target, [&text] (juce::OutputStream& out)
    {
        // Written as UTF-8 without a byte order mark, line endings unchanged.
        return out.writeText (text, false, false, nullptr);
    });
}

bool FileOps::deleteFile (const juce::File& f)        { return f.deleteFile(); }
bool FileOps::deleteFolder (const juce::File& folder) { return folder.deleteRecursively (false); }
bool FileOps::moveFile (const juce::File& from, const juce::File& to) { return from.moveFileTo (to); }
bool FileOps::setReadOnly (const juce::File& f, bool readOnly) { return f.setReadOnly (readOnly, false); }

bool FileOps::isInsideFolder (const juce::File& child, const juce::File& folder)
{
    if (child.getFullPathName().isEmpty() || folder.getFullPathName().isEmpty())
        return false;

    const auto resolve = [] (const juce::File& f)
    {
        // juce::File already folds "." and ".."; resolve links of the deepest existing parent.
        auto existing = f;
        juce::String tail;
        // Climbs to the deepest path that exists, collecting the rest in tail; the second test
        // stops at the root. For /data/link/new/a.txt with "new" missing, existing is /data/link
        // and tail is "new/a.txt". If link points to /other, the result is /other/new/a.txt, which
        // is outside /data.
        while (! existing.exists() && existing.getParentDirectory() != existing)
        {
            tail = existing.getFileName() + (tail.isEmpty() ? juce::String() : "/" + tail);
            existing = existing.getParentDirectory();
        }
        char buffer[PATH_MAX] {};
        const auto real = ::realpath (existing.getFullPathName().toRawUTF8(), buffer) != nullptr
                              ? juce::File (juce::String::fromUTF8 (buffer))
                              : existing;
        return tail.isEmpty() ? real : real.getChildFile (tail);
    };

    // Both sides are resolved, so a folder reached through a link still matches. The folder itself
    // does not count as inside.
    return resolve (child).isAChildOf (resolve (folder));
}
