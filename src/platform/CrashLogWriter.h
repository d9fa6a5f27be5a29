#pragma once

#include <juce_core/juce_core.h>

/** Writes a stack backtrace to a fixed file from inside a crash signal handler.

    Everything the handler needs (the file path, the unwinder) is prepared
    beforehand; the handler itself uses only async-signal-safe calls: open,
    write, close and the already-loaded unwinder. Lines end in CR LF and the
    file ends without a line end. */
namespace CrashLogWriter
{
    /** Sets the target file and loads the unwinder. Call before install(). */
    void prepare (const juce::File& target);

    /** Installs the process-wide crash handler (once; later calls do nothing). */
    void install();

    bool isInstalled() noexcept;

    /** The handler body: writes the current backtrace. Async-signal-safe. */
    void writeBacktrace() noexcept;
}
