// A downloaded zip pack installed into the maker folder by the installer the
// library uses. An archive is installed whole or not at all: a refused one
// leaves every file as it was, an accepted one only adds or replaces files
// below the content folders. Nothing appears beside the maker folder, no
// links are made, and the protected files keep their bytes either way.

#include "FuzzSupport.h"

#include "core/MySharedData.h"
#include "core/Shared.h"
#include "core/ZipUnpacker.h"

#include <map>

namespace
{
    const char* const protectedText = "keep me";
    const juce::StringArray contentFolders { "Presets", "Samples", "Downloads", "SampleBanks" };

    juce::Array<juce::File> protectedFiles()
    {
        return { settingsFolder.getChildFile ("user"), libraryFolder.getChildFile ("Presets"),
                 updatesFolder.getChildFile ("setup.run"), MySharedData::getConfigFile(),
                 MySharedData::getCrashLogFile() };
    }

    /** Every file and folder below the maker folder, with the bytes of each file. */
    std::map<juce::String, juce::String> snapshot()
    {
        std::map<juce::String, juce::String> files;
        for (const auto& entry : juce::RangedDirectoryIterator (userSupportFolder, true, "*", juce::File::findFilesAndDirectories,
                                                                juce::File::FollowSymlinks::no))
        {
            const auto f = entry.getFile();
            files[f.getRelativePathFrom (userSupportFolder)] = entry.isDirectory() ? "<folder>" : f.loadFileAsString();
        }
        return files;
    }

    void setUp() {}

    int run (const uint8_t* data, size_t size)
    {
        userSupportFolder.deleteRecursively();
        userSupportFolder.createDirectory();

        for (const auto& f : protectedFiles())
        {
            f.getParentDirectory().createDirectory();
            f.replaceWithText (protectedText);
        }
        presetsFolder.getChildFile ("Fendril/Core/Old.fx").create();
        presetsFolder.getChildFile ("Fendril/Core/Old.fx").replaceWithText ("<Preset name=\"Old\"/>");

        const auto sandbox = FuzzSupport::freshFolder ("zip");
        const auto zip = sandbox.getChildFile ("pack.zip");
        zip.replaceWithData (data, size);
        zip.create(); // for no bytes at all, replaceWithData leaves no file

        const auto before = snapshot();
        const auto installed = ZipUnpacker::forMakerFolder().install (zip);
        const auto after = snapshot();

        if (! installed)
            FuzzSupport::require (after == before, "a refused pack leaves every file as it was");

        for (const auto& [path, contents] : after)
        {
            const auto known = before.find (path);
            if (known != before.end() && known->second == contents)
                continue;

            const auto top = path.upToFirstOccurrenceOf ("/", false, false);
            FuzzSupport::require (contentFolders.contains (top), "a pack only adds or replaces files in the content folders");
        }

        for (const auto& f : protectedFiles())
            FuzzSupport::require (f.loadFileAsString() == protectedText, "protected files keep their bytes");

        FuzzSupport::require (zip.existsAsFile(), "the installer leaves the archive to its caller");

        for (const auto& entry : juce::RangedDirectoryIterator (userSupportFolder.getParentDirectory(), false, "*",
                                                                juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
            FuzzSupport::require (entry.getFile() == userSupportFolder, "nothing is written beside the maker folder");

        for (const auto& entry : juce::RangedDirectoryIterator (userSupportFolder, true, "*", juce::File::findFilesAndDirectories,
                                                                juce::File::FollowSymlinks::no))
            FuzzSupport::require (! entry.getFile().isSymbolicLink(), "no links are created");
        return 0;
    }

    void tearDown()
    {
        userSupportFolder.deleteRecursively();
    }
}

FUZZ_TARGET (zip_pack, setUp, run, tearDown)
