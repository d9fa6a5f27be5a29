#include "platform/CrashLogWriter.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    constexpr int maxPathBytes = 4096;
    constexpr int maxFrames = 64;
    constexpr int crashSignals[] { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS };
    constexpr int numCrashSignals = (int) std::size (crashSignals);

    char targetPath[maxPathBytes] {};
    std::atomic<bool> installed { false };
    struct sigaction previousActions[numCrashSignals] {};

    size_t appendText (char* out, size_t pos, size_t cap, const char* text) noexcept
    {
        while (*text != 0 && pos < cap)
            out[pos++] = *text++;
        return pos;
    }

    size_t appendNumber (char* out, size_t pos, size_t cap, unsigned long long value, unsigned base) noexcept
    {
        char digits[32];
        int n = 0;
        do
        {
            const auto d = (unsigned) (value % base);
            digits[n++] = (char) (d < 10 ? '0' + d : 'a' + d - 10);
            value /= base;
        } while (value != 0 && n < 32);

        while (n > 0 && pos < cap)
            out[pos++] = digits[--n];
        return pos;
    }

    int indexOfSignal (int signal) noexcept
    {
        for (int i = 0; i < numCrashSignals; ++i)
            if (crashSignals[i] == signal)
                return i;
        return -1;
    }

    void onCrash (int signal, siginfo_t* info, void*)
    {
        const auto savedErrno = errno;

        // One log per crash, even when several threads crash at once.
        static std::atomic<bool> written { false };
        if (! written.exchange (true))
            CrashLogWriter::writeBacktrace();

        const auto index = indexOfSignal (signal);
        if (index >= 0)
            ::sigaction (signal, &previousActions[index], nullptr);

        // A fault raised by the processor recurs when the instruction is
        // retried, now reaching the handler put back above with its real
        // details; a signal that was sent (raise, abort, kill) is sent again.
        // Either way it is delivered once this handler returns.
        if (info == nullptr || info->si_code <= 0)
            ::raise (signal);

        errno = savedErrno;
    }

    /** Removes the handler when the module is unloaded, so that nothing of
        ours is called once our code is gone. */
    struct UninstallAtUnload
    {
        ~UninstallAtUnload() { CrashLogWriter::uninstall(); }
    } uninstallAtUnload;
}

void CrashLogWriter::prepare (const juce::File& target)
{
    const auto path = target.getFullPathName();
    target.getParentDirectory().createDirectory();

    if (path.getNumBytesAsUTF8() + 1 < (size_t) maxPathBytes)
        path.copyToUTF8 (targetPath, maxPathBytes);
    else
        targetPath[0] = 0;

    // The first call of backtrace() loads the unwinder, which allocates: do it now.
    void* frames[4];
    ::backtrace (frames, 4);
}

void CrashLogWriter::install()
{
    if (installed.exchange (true))
        return;

    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset (&action.sa_mask);

    for (int i = 0; i < numCrashSignals; ++i)
        ::sigaction (crashSignals[i], &action, &previousActions[i]);
}

void CrashLogWriter::uninstall()
{
    if (! installed.exchange (false))
        return;

    for (int i = 0; i < numCrashSignals; ++i)
    {
        // A handler that someone installed after ours stays where it is.
        struct sigaction current {};
        if (::sigaction (crashSignals[i], nullptr, &current) == 0
            && (current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == onCrash)
            ::sigaction (crashSignals[i], &previousActions[i], nullptr);
    }
}

bool CrashLogWriter::isInstalled() noexcept
{
    return installed.load();
}

void CrashLogWriter::writeBacktrace() noexcept
{
    if (targetPath[0] == 0)
        return;

    void* frames[maxFrames];
    const auto numFrames = ::backtrace (frames, maxFrames);
    if (numFrames <= 0)
        return;

    // Deleted and created anew, never through a link planted in its place.
    ::unlink (targetPath);
    const auto fd = ::open (targetPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;

    for (int i = 0; i < numFrames; ++i)
    {
        char line[64];
        size_t n = 0;
        if (i > 0)
            n = appendText (line, n, sizeof (line), "\r\n");
        n = appendNumber (line, n, sizeof (line), (unsigned long long) i, 10);
        n = appendText (line, n, sizeof (line), ": 0x");
        n = appendNumber (line, n, sizeof (line), (unsigned long long) reinterpret_cast<juce::pointer_sized_uint> (frames[i]), 16);

        if (::write (fd, line, n) < 0)
            break;
    }

    ::close (fd);
}
