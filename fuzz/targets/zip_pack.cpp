// A downloaded zip pack unpacked into a maker folder. Nothing may appear
// outside that folder, and the protected files inside it keep their bytes.

#include "FuzzSupport.h"

#include "core/ZipUnpacker.h"

namespace
{
    juce::File sandbox, maker;
    juce::Array<juce::File> protectedFiles;
    const char* const protectedText = "keep me";

    void setUp() {}

    int run (const uint8_t* data, size_t size)
    {
        sandbox = FuzzSupport::freshFolder ("zip");
        maker = sandbox.getChildFile ("maker");
        maker.createDirectory();

        protectedFiles = { maker.getChildFile ("Settings").getChildFile ("user"),
                           maker.getChildFile ("Library").getChildFile ("Presets"),
                           maker.getChildFile ("config.json") };
        for (const auto& f : protectedFiles)
        {
            f.getParentDirectory().createDirectory();
            f.replaceWithText (protectedText);
        }

        const auto zip = sandbox.getChildFile ("pack.zip");
        zip.replaceWithData (data, size);

        ZipUnpacker (maker, protectedFiles).extract (zip);

        for (const auto& f : protectedFiles)
            FuzzSupport::require (f.loadFileAsString() == protectedText, "protected files keep their bytes");

        for (const auto& entry : juce::RangedDirectoryIterator (sandbox, false, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
            FuzzSupport::require (entry.getFile() == maker || entry.getFile() == zip, "nothing is written beside the maker folder");

        for (const auto& entry : juce::RangedDirectoryIterator (maker, true, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
            FuzzSupport::require (! entry.getFile().isSymbolicLink(), "no links are created");
        return 0;
    }

    void tearDown() {}
}

FUZZ_TARGET (zip_pack, setUp, run, tearDown)
