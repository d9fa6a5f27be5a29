#include "platform/CrashLogWriter.h"

#include <atomic>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    constexpr int maxPathBytes = 4096;
    constexpr int maxFrames = 64;

    char targetPath[maxPathBytes] {};
    std::atomic<bool> installed { false };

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

    void crashHandler (void*)
    {
        CrashLogWriter::writeBacktrace();
    }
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

    juce::SystemStats::setApplicationCrashHandler (crashHandler);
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

    const auto fd = ::open (targetPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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
