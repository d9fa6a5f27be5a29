#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>

/** What every fuzz target shares: one JUCE initialisation for the process
    (the calling thread becomes the message thread), JUCE assertions turned
    into crashes, the message queue drained between inputs, and scratch
    folders below the temporary home that the runner gives.

    A target is a source file with a set-up function, a function that takes
    one input and a tear-down function, declared with FUZZ_TARGET. Built for libFuzzer, each target is a
    program of its own; in the test suite all of them are linked into one
    replay program that runs a target over its corpus. */
namespace FuzzSupport
{
    using SetUp = void (*)();
    using Run = int (*) (const uint8_t* data, size_t size);
    using TearDown = void (*)();

    struct Target
    {
        const char* name;
        SetUp setUp;
        Run run;
        TearDown tearDown;
    };

    /** Once, before the first input. Refuses to run with the real home. */
    void initialise();

    /** After the last input and the target's tear-down: shuts JUCE down in
        order. (Under libFuzzer both run at exit when the run ends by its
        count or time; after a finding the process ends at once.) */
    void finish();

    /** Delivers every message posted so far (bounded), as a host's message loop would. */
    void drainMessages();

    /** An empty folder of the given name below the temporary home, made anew. */
    juce::File freshFolder (const juce::String& name);

    juce::String toText (const uint8_t* data, size_t size);

    /** Ends the run with a report when a property of the code under test is broken. */
    void require (bool condition, const char* what);

    /** The replay program's table of targets. */
    juce::Array<Target>& registeredTargets();

    struct Registration
    {
        explicit Registration (Target target) { registeredTargets().add (target); }
    };
}

#if FENDRIL_LIBFUZZER
 #define FUZZ_TARGET(name, setUpFunction, runFunction, tearDownFunction)                             \
    extern "C" int LLVMFuzzerInitialize (int*, char***)                                              \
    {                                                                                                \
        FuzzSupport::initialise();                                                                   \
        setUpFunction();                                                                             \
        /* A run that ends by its count or time leaves through exit(): shut */                      \
        /* down in order first, while JUCE's threads can still be joined. */                        \
        std::atexit ([] { tearDownFunction(); FuzzSupport::finish(); });                             \
        return 0;                                                                                    \
    }                                                                                                \
    extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size) { return runFunction (data, size); }
#else
 #define FUZZ_TARGET(name, setUpFunction, runFunction, tearDownFunction) \
    static const FuzzSupport::Registration fuzzTargetRegistration_##name ({ #name, setUpFunction, runFunction, tearDownFunction });
#endif
