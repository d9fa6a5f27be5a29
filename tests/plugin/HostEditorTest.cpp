#include "support/HostHarness.h"

#include <gtest/gtest.h>

// A hosted editor is an embedded X window: it needs a display and a host that
// is a full JUCE application, so this drives the host tool under the test
// display rather than opening the editor inside the test process.
TEST (HostEditor, OpensAndClosesInAHostWindow)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display; the test command runs the suite under Xvfb";

    juce::ChildProcess host;
    ASSERT_TRUE (host.start (juce::StringArray { FENDRIL_HOST_TOOL, "editor", HostHarness::bundle().getFullPathName(), "0.5" },
                             juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));

    const auto output = host.readAllProcessOutput();
    ASSERT_TRUE (host.waitForProcessToFinish (30000));
    EXPECT_EQ (host.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("editor 500x312")) << output;
}
