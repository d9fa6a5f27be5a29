/*
 * Spawns a child with its output sent to a file, polls it until it ends or the deadline passes,
 * then reads the file back. The starting half returns 0 on failure and leaves reaping to its
 * caller, which the waiting half does on exit and after a kill.
 */
#include "support/ProgramRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

int startProgram (const juce::StringArray& arguments, const juce::File& output)
{
    if (arguments.isEmpty())
        return 0;

    const auto outputPath = output.getFullPathName().toStdString();

    std::vector<std::string> storage;
    for (const auto& a : arguments)
        storage.push_back (a.toStdString());

    // Taken only once storage is full: growing it would move the strings and leave these pointers
    // dangling.
    std::vector<char*> argv;
    for (auto& a : storage)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the opening of standard output. The duplicate shares its file offset, so the two
    // streams append to each other instead of overwriting.
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

    pid_t pid = 0;
    const auto spawned = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    return spawned == 0 ? (int) pid : 0;
}

ProgramResult runProgram (const juce::StringArray& arguments, int timeoutMs)
{
    ProgramResult result;
    const juce::TemporaryFile capture;
    const auto pid = (pid_t) startProgram (arguments, capture.getFile());
    if (pid == 0)
        return result;

    result.started = true;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    int status = 0;

    for (;;)
    {
        const auto waited = waitpid (pid, &status, WNOHANG);
        if (waited == pid)
        {
            result.finished = true;
            break;
        }

        if (waited < 0)
            break;

        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            kill (pid, SIGKILL);
            // Reaps the killed child so that no zombie stays; finished remains false and exitCode
            // -1.
            waitpid (pid, &status, 0);
            break;
        }

        juce::Thread::sleep (5);
    }

    // A child ended by a signal counts as finished but keeps exitCode -1.
    if (result.finished && WIFEXITED (status))
        result.exitCode = WEXITSTATUS (status);

    result.output = capture.getFile().loadFileAsString();
    return result;
}
