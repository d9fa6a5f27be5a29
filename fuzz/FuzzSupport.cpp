#include "FuzzSupport.h"

#include "platform/TextDecoding.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include <unistd.h>

namespace juce
{
    // JUCE's Linux message loop: runs one posted message, if any.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    juce::ScopedJuceInitialiser_GUI* gui = nullptr;

    /** A JUCE assertion is a finding: it ends the run with a crash report. */
    class AssertionsAbort : public juce::Logger
    {
        void logMessage (const juce::String& message) override
        {
            std::fprintf (stderr, "%s\n", message.toRawUTF8());
            if (message.contains ("JUCE Assertion failure"))
                std::abort();
        }
    };

    /** Refuses to run against a real home folder: the runners give a temporary one. */
    void checkHomeIsTemporary()
    {
        const auto home = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
        const auto temp = juce::File (juce::SystemStats::getEnvironmentVariable ("TMPDIR", "/tmp"));

        if (! home.isAChildOf (temp))
        {
            std::fprintf (stderr, "fuzz targets run with HOME inside %s (use scripts/fuzz.sh)\n",
                          temp.getFullPathName().toRawUTF8());
            std::exit (2);
        }
    }
}

void FuzzSupport::initialise()
{
    static bool done = false;
    if (done)
        return;
    done = true;

    checkHomeIsTemporary();

    static AssertionsAbort logger;
    juce::Logger::setCurrentLogger (&logger);

    // libFuzzer leaves through exit(): the logger must be unset before its
    // static destructor runs, which JUCE asserts on.
    std::atexit ([] { juce::Logger::setCurrentLogger (nullptr); });

    // libFuzzer never returns to a place where it could be destroyed in order.
    gui = new juce::ScopedJuceInitialiser_GUI();
}

void FuzzSupport::finish()
{
    drainMessages();
    delete std::exchange (gui, nullptr);
    juce::Logger::setCurrentLogger (nullptr);
}

void FuzzSupport::drainMessages()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

juce::File FuzzSupport::freshFolder (const juce::String& name)
{
    // Below the temporary home, one per process: parallel fuzzing jobs share a home.
    auto folder = juce::File ("~").getChildFile ("fuzz-scratch")
                                  .getChildFile (name + "-" + juce::String ((int) getpid()));
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

juce::String FuzzSupport::toText (const uint8_t* data, size_t size)
{
    // The same conversion the web client and file readers use (MemoryBlock and
    // stream toString): invalid UTF-8 falls back to a single-byte code page.
    return TextDecoding::fromBytes (data, size);
}

void FuzzSupport::require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "property broken: %s\n", what);
        std::abort();
    }
}

juce::Array<FuzzSupport::Target>& FuzzSupport::registeredTargets()
{
    static juce::Array<Target> targets;
    return targets;
}
