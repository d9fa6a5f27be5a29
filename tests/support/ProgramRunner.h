#pragma once

#include <juce_core/juce_core.h>

/** What a program run by runProgram did. */
struct ProgramResult
{
    bool started = false;
    bool finished = false; // false: still running at the time limit, then killed
    int exitCode = -1;     // -1 unless it exited normally
    juce::String output;   // standard output and error, interleaved
};

/** Runs a program (searched on PATH when the first argument has no slash)
    and waits up to timeoutMs for it. Its output goes to a temporary file that
    is read afterwards: no pipe is shared with the test process, whose other
    threads keep their descriptors. */
ProgramResult runProgram (const juce::StringArray& arguments, int timeoutMs);

/** Starts a program (searched on PATH when the first argument has no slash)
    with its standard output and error going to the file, and returns its
    process id at once (0 when it could not start). The caller waits for it. */
int startProgram (const juce::StringArray& arguments, const juce::File& output);
