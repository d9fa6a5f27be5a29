#include "core/ZipUnpacker.h"

#include "platform/FileOps.h"

ZipUnpacker::ZipUnpacker (juce::File targetFolder, juce::Array<juce::File> places)
    : target (std::move (targetFolder)), protectedPlaces (std::move (places))
{
}

void ZipUnpacker::unpackAll() const
{
    if (! target.isDirectory())
        return;

    for (const auto& f : target.findChildFiles (juce::File::findFiles, false, "*.zip"))
    {
        if (f.getFileExtension() != ".zip" || ! f.existsAsFile() || f.isSymbolicLink())
            continue;

        extract (f);
        f.deleteFile();
    }
}

bool ZipUnpacker::isProtected (const juce::File& f) const
{
    for (const auto& place : protectedPlaces)
        if (f == place || f.isAChildOf (place))
            return true;

    return false;
}

bool ZipUnpacker::resolveEntry (const juce::String& entryName, juce::File& destination) const
{
    const auto name = entryName.replaceCharacter ('\\', '/');

    if (name.isEmpty() || name.startsWithChar ('/') || name.startsWithChar ('~') || name.containsChar (':'))
        return false;

    for (const auto& part : juce::StringArray::fromTokens (name, "/", {}))
        if (part == ".." || part.containsAnyOf ("\r\n\t") || part.containsChar (0))
            return false;

    destination = target.getChildFile (name);
    return FileOps::isInsideFolder (destination, target) && ! isProtected (destination) && ! destination.isSymbolicLink();
}

int ZipUnpacker::extract (const juce::File& zipFile) const
{
    juce::ZipFile zip (zipFile);
    int written = 0;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr)
            break;

        juce::File destination;
        if (entry->isSymbolicLink || ! resolveEntry (entry->filename, destination))
            continue;

        if (entry->filename.endsWithChar ('/'))
        {
            destination.createDirectory();
            continue;
        }

        if (zip.uncompressEntry (i, target, true).failed())
            break;

        ++written;
    }

    return written;
}
