#include "support/HostHarness.h"
#include "support/ProgramRunner.h"

#include <gtest/gtest.h>

// Loading, preparing, playing and state calls without an editor must leave
// the host's process alone: no program started (JUCE's desktop runs the
// system's settings tool when it is first made) and no descriptor closed
// twice (its child-process clean-up does that after reading a child's output),
// which in a host with many threads can close a file that another thread has
// just opened. Traced under the test display, where the desktop would start
// that tool.
TEST (HostSideEffects, PlayingWithoutAnEditorStartsNoProcessAndClosesNothingTwice)
{
    const juce::File strace ("/usr/bin/strace");
    ASSERT_TRUE (strace.existsAsFile()) << "scripts/setup-machine.sh installs strace";

    // The leak checker of a sanitizer build does not work under a tracer.
    const auto sanitizerOptions = juce::SystemStats::getEnvironmentVariable ("ASAN_OPTIONS", {});
    const auto withoutLeakCheck = sanitizerOptions + (sanitizerOptions.isEmpty() ? "" : ":") + "detect_leaks=0";

    const juce::TemporaryFile trace;
    const auto run = runProgram ({ strace.getFullPathName(), "-f", "-qq", "-e", "trace=execve,close",
                                   "-E", "ASAN_OPTIONS=" + withoutLeakCheck,
                                   "-o", trace.getFile().getFullPathName(),
                                   FENDRIL_HOST_TOOL, "play", HostHarness::bundle().getFullPathName(), "50" },
                                 120000);

    ASSERT_TRUE (run.finished) << run.output;
    ASSERT_EQ (run.exitCode, 0) << run.output;
    ASSERT_TRUE (run.output.contains ("played 100 blocks")) << run.output;

    juce::StringArray programs, doubleCloses;
    for (const auto& line : juce::StringArray::fromLines (trace.getFile().loadFileAsString()))
    {
        if (line.contains ("execve("))
            programs.add (line);
        if (line.contains ("close(") && line.contains ("EBADF"))
            doubleCloses.add (line);
    }

    ASSERT_FALSE (programs.isEmpty()) << "the trace holds the host tool's own start";
    EXPECT_EQ (programs.size(), 1) << programs.joinIntoString ("\n");
    EXPECT_TRUE (programs[0].contains ("fendril-host")) << programs[0];
    EXPECT_TRUE (doubleCloses.isEmpty()) << doubleCloses.joinIntoString ("\n");
}
