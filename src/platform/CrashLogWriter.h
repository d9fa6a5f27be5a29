#pragma once

#include <juce_core/juce_core.h>

/** The process's crash handler: writes a stack backtrace to a fixed file from
    inside the signal handler, then leaves the crash to whoever handled it
    before.

    Everything the handler needs (the file path, the unwinder) is prepared
    beforehand; the handler itself uses only async-signal-safe calls: unlink,
    open, write, close, sigaction, raise and the already-loaded unwinder. The
    file is created anew and never through a symbolic link. Lines end in
    CR LF and the file ends without a line end.

    After writing, the handler puts back the handler that was installed
    before it (the host's, or the default action) and hands the signal on:
    a signal that was sent is raised again, a fault recurs when the
    instruction is retried. So the host's crash reports and core dumps see
    the real signal. */
namespace CrashLogWriter
{
    /** Sets the target file and loads the unwinder. Call before install(). */
    void prepare (const juce::File& target);

    /** Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and
        SIGSYS, keeping the handlers it replaces; once per process (later
        calls do nothing while it is installed). */
    void install();

    /** Puts back the handlers that install() replaced, for every signal whose
        handler is still ours. Runs by itself when the module unloads. */
    void uninstall();

    bool isInstalled() noexcept;

    /** Writes the current backtrace. Async-signal-safe. */
    void writeBacktrace() noexcept;
}
