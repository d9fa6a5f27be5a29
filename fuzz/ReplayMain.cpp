// Runs one fuzz target once over every file of its corpus: the regression run
// of the normal test suite, without libFuzzer.
//   fendril-fuzz-replay <target> <corpus folder or file>...

#include "FuzzSupport.h"

#include <cstdio>

// Returns 2 for wrong arguments or an unknown target, 1 for an unreadable file or no input at all,
// and 0 otherwise.
int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s <target> <corpus>...\n", argv[0]);
        return 2;
    }

    const FuzzSupport::Target* target = nullptr;
    // The table is filled before main by the static Registration objects that FUZZ_TARGET defines.
    for (const auto& t : FuzzSupport::registeredTargets())
        if (juce::String (t.name) == argv[1])
            target = &t;

    if (target == nullptr)
    {
        std::fprintf (stderr, "no fuzz target named %s\n", argv[1]);
        return 2;
    }

    FuzzSupport::initialise();
    target->setUp();

    int count = 0;
    for (int i = 2; i < argc; ++i)
    {
        const auto place = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]);
        // A folder gives its direct files only, without subfolders; anything else is taken as a
        // single file.
        auto files = place.isDirectory() ? place.findChildFiles (juce::File::findFiles, false)
                                         : juce::Array<juce::File> { place };
        // The file system's listing order can vary, so sorting keeps the replay order the same.
        files.sort();

        for (const auto& file : files)
        {
            juce::MemoryBlock bytes;
            if (! file.loadFileAsData (bytes))
            {
                std::fprintf (stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
                return 1;
            }
            target->run (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
            ++count;
        }
    }

    FuzzSupport::drainMessages();
    // The target lets go of its objects while JUCE is still running; finish then shuts it down.
    target->tearDown();
    FuzzSupport::finish();
    std::printf ("%s: %d inputs replayed\n", target->name, count);
    // An empty corpus folder counts as a failure, not as a passed test.
    return count > 0 ? 0 : 1;
}
