#include "support/HostHarness.h"
#include "support/HostSession.h"
#include "support/ProgramRunner.h"

#include <gtest/gtest.h>

// A hosted editor is an embedded X window: it needs a display and a host that
// is a full JUCE application, so this drives the host tool under the test
// display rather than opening the editor inside the test process.
TEST (HostEditor, OpensAndClosesInAHostWindow)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display; the test command runs the suite under Xvfb";

    // Not a test of OpenGL: the host's user data (in the same test home) switches it off.
    ASSERT_TRUE (HostSession::switchOpenGLOff());

    const auto run = runProgram ({ FENDRIL_HOST_TOOL, "editor", HostHarness::bundle().getFullPathName(), "0.5" }, 120000);
    ASSERT_TRUE (run.finished) << run.output;
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("editor 508x346")) << run.output;
}
