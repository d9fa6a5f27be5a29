#include "platform/AppConfig.h"
#include "platform/CrashLogWriter.h"
#include "platform/FileOps.h"
#include "platform/SystemPaths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

TEST (AppConfig, ParseTable)
{
    struct Case
    {
        const char* json;
        const char* service;
        int developers;
        const char* placeholder;
        bool crashHandler;
    };

    const Case cases[] = {
        { "", "", 0, "signed-out@brevilon.invalid", true },
        { "not json at all {", "", 0, "signed-out@brevilon.invalid", true },
        { "[1,2,3]", "", 0, "signed-out@brevilon.invalid", true },
        { R"({ "serviceBaseUrl": "https://api.brevilon.example/v1" })", "https://api.brevilon.example/v1/", 0, "signed-out@brevilon.invalid", true },
        { R"({ "serviceBaseUrl": "ftp://nope/" })", "", 0, "signed-out@brevilon.invalid", true },
        { R"({ "serviceBaseUrl": "http://api.brevilon.example/" })", "", 0, "signed-out@brevilon.invalid", true },
        { R"({ "serviceBaseUrl": "http://127.0.0.1:8080/api" })", "http://127.0.0.1:8080/api/", 0, "signed-out@brevilon.invalid", true },
        { R"({ "serviceBaseUrl": 42, "developerAccounts": "a@b" })", "", 0, "signed-out@brevilon.invalid", true },
        { R"({ "developerAccounts": [ "a@b.c", 3, "", "no-at-sign", " d@e.f " ] })", "", 2, "signed-out@brevilon.invalid", true },
        { R"({ "placeholderEmail": "nobody@x.y", "crashHandler": false })", "", 0, "nobody@x.y", false },
    };

    for (const auto& c : cases)
    {
        const auto config = AppConfig::parse (c.json);
        EXPECT_EQ (config.serviceBaseUrl, c.service) << c.json;
        EXPECT_EQ (config.developerAccounts.size(), c.developers) << c.json;
        EXPECT_EQ (config.placeholderEmail, c.placeholder) << c.json;
        EXPECT_EQ (config.installCrashHandler, c.crashHandler) << c.json;
    }

    EXPECT_FALSE (AppConfig::loadFrom (juce::File ("/nonexistent/config.json")).hasService());
}

TEST (FileOps, ReplaceKeepsTheOldFileWhenWritingFails)
{
    const auto folder = juce::File::createTempFile ("ops");
    const auto target = folder.getChildFile ("deep/file.bin");

    ASSERT_TRUE (FileOps::replaceWithText (target, "first"));
    EXPECT_EQ (target.loadFileAsString(), "first");

    EXPECT_FALSE (FileOps::replaceFileContents (target, [] (juce::OutputStream& out)
    {
        out.writeText ("half", false, false, nullptr);
        return false; // the writer gives up midway
    }));
    EXPECT_EQ (target.loadFileAsString(), "first");
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "no temporary file left";

    ASSERT_TRUE (FileOps::replaceWithText (target, "second"));
    EXPECT_EQ (target.loadFileAsString(), "second");

    EXPECT_FALSE (FileOps::replaceWithText (folder, "a folder is never replaced"));
    folder.deleteRecursively();
}

TEST (FileOps, InsideFolderTable)
{
    const auto base = juce::File::createTempFile ("inside");
    base.getChildFile ("a/b").createDirectory();
    const auto outside = juce::File::createTempFile ("outside");
    outside.createDirectory();
    outside.createSymbolicLink (base.getChildFile ("a/link"), true);

    struct Case { juce::File file; bool inside; };
    const Case cases[] = {
        { base.getChildFile ("a/b/c.fx"), true },
        { base.getChildFile ("new/deeper/x"), true },
        { base.getChildFile ("a/../../x"), false },
        { base, false },
        { base.getChildFile ("a/link/x"), false },
        { juce::File(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FileOps::isInsideFolder (c.file, base), c.inside) << c.file.getFullPathName();

    base.deleteRecursively();
    outside.deleteRecursively();
}

TEST (SystemPaths, NeverEmptyAndRoamingFollowsTheTestHome)
{
    EXPECT_EQ (SystemPaths::roamingAppData().getFullPathName(), juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}));
    EXPECT_TRUE (SystemPaths::machineAppData().isDirectory());
    EXPECT_TRUE (SystemPaths::temp().isDirectory());
    EXPECT_TRUE (SystemPaths::moduleFile().existsAsFile());
    EXPECT_TRUE (SystemPaths::hostExecutable().existsAsFile());
}

TEST (CrashLogWriter, WritesFramesWithCrLfAndNoTrailingLineEnd)
{
    const auto file = juce::File::createTempFile ("crash").getChildFile ("crashLog");
    CrashLogWriter::prepare (file);
    CrashLogWriter::writeBacktrace();

    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    const auto text = data.toString();

    EXPECT_TRUE (text.startsWith ("0: 0x"));
    EXPECT_TRUE (text.contains ("\r\n1: 0x"));
    EXPECT_FALSE (text.endsWithChar ('\n'));
    EXPECT_EQ (text.removeCharacters ("\r").length() + text.retainCharacters ("\r").length(), text.length());
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));

    // The test configuration never installs the handler.
    EXPECT_FALSE (CrashLogWriter::isInstalled());
    file.getParentDirectory().deleteRecursively();
}

TEST (CrashLogWriter, NeverWritesThroughALinkInPlaceOfTheLog)
{
    const auto folder = juce::File::createTempFile ("crash");
    folder.createDirectory();
    const auto victim = folder.getChildFile ("victim.txt");
    ASSERT_TRUE (victim.replaceWithText ("keep me"));

    const auto log = folder.getChildFile ("crashLog");
    ASSERT_TRUE (victim.createSymbolicLink (log, true));

    CrashLogWriter::prepare (log);
    CrashLogWriter::writeBacktrace();

    EXPECT_EQ (victim.loadFileAsString(), "keep me");
    EXPECT_FALSE (log.isSymbolicLink());
    EXPECT_TRUE (log.loadFileAsString().startsWith ("0: 0x"));
    folder.deleteRecursively();
}

namespace
{
    extern "C" void exitWithSignalNumber (int signal) { ::_exit (100 + signal); }

    /** Runs body in a child process; returns its wait status. */
    int inChild (const std::function<void()>& body)
    {
        const auto pid = ::fork();
        if (pid == 0)
        {
            body();
            ::_exit (1);
        }

        int status = 0;
        ::waitpid (pid, &status, 0);
        return status;
    }
}

TEST (CrashLogWriter, HandsTheCrashOnToTheHandlerInstalledBefore)
{
    const auto folder = juce::File::createTempFile ("crash");
    const auto log = folder.getChildFile ("crashLog");
    CrashLogWriter::prepare (log);

    for (const auto signal : { SIGSEGV, SIGABRT, SIGBUS, SIGFPE })
    {
        SCOPED_TRACE (signal);

        // The host's own handler, installed before the plug-in's: it sees the
        // original signal once the log is written.
        log.deleteFile();
        auto status = inChild ([signal]
        {
            CrashLogWriter::uninstall();
            ::signal (signal, exitWithSignalNumber);
            CrashLogWriter::install();
            CrashLogWriter::install(); // once per process: no handler chained to itself
            signal == SIGABRT ? ::abort() : (void) ::raise (signal);
        });

        ASSERT_TRUE (WIFEXITED (status));
        EXPECT_EQ (WEXITSTATUS (status), 100 + signal);
        EXPECT_TRUE (log.loadFileAsString().startsWith ("0: 0x"));

        // No handler before: the default action ends the process with the
        // real signal (and its core dump), not a kill.
        log.deleteFile();
        status = inChild ([signal]
        {
            CrashLogWriter::uninstall();
            ::signal (signal, SIG_DFL);
            CrashLogWriter::install();
            ::raise (signal);
        });

        ASSERT_TRUE (WIFSIGNALED (status));
        EXPECT_EQ (WTERMSIG (status), signal);
        EXPECT_TRUE (log.existsAsFile());
    }

    // Removed again: the handler found before is back.
    struct sigaction before {}, after {};
    ::sigaction (SIGSEGV, nullptr, &before);
    CrashLogWriter::install();
    CrashLogWriter::uninstall();
    ::sigaction (SIGSEGV, nullptr, &after);
    EXPECT_EQ ((void*) after.sa_handler, (void*) before.sa_handler);
    EXPECT_FALSE (CrashLogWriter::isInstalled());

    folder.deleteRecursively();
}
