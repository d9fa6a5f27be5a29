/*
 * Runs the host tool as a child process and steers it through files in a temporary folder: an
 * empty file is a command, and a file from the host is its answer. The editor's window id arrives
 * the same way, and the window is then looked up through the X server. The finished flag records
 * that the child has been reaped, and the commands, quit() and the destructor check it before they
 * touch the process.
 */
#include "support/HostSession.h"

#include "core/MySharedData.h"
#include "platform/FileOps.h"
#include "support/HostHarness.h"
#include "support/ProgramRunner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>

namespace
{
    constexpr int startTimeoutMs = 120000, pollMs = 20;

    // Xlib's default handler ends the process on an error. Another process's window can vanish
    // between being listed and being queried, so errors are dropped here and show up as failed
    // return values instead.
    int ignoreXError (Display*, XErrorEvent*) { return 0; }

    bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        // This only sleeps and dispatches no JUCE messages, so a condition must not depend on
        // posted calls or timers of the test process.
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep (pollMs);
        }
        return true;
    }

    /** A display connection of its own, for queries about another process's windows. */
    struct XQuery
    {
        XQuery()  { XSetErrorHandler (ignoreXError); display = XOpenDisplay (nullptr); }
        ~XQuery() { if (display != nullptr) XCloseDisplay (display); }

        long pidOf (::Window w) const
        {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            long pid = -1;
            // Xlib hands over 32-bit properties as an array of C longs, even where a long has 64
            // bits, hence the cast. Without a usable property the result stays -1, which matches
            // no child.
            if (XGetWindowProperty (display, w, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False,
                                    XA_CARDINAL, &type, &format, &count, &after, &data) == Success
                && data != nullptr && count == 1 && format == 32)
                pid = (long) *reinterpret_cast<unsigned long*> (data);
            if (data != nullptr)
                XFree (data);
            return pid;
        }

        juce::Rectangle<int> screenBoundsOf (::Window w) const
        {
            XWindowAttributes a {};
            if (XGetWindowAttributes (display, w, &a) == 0)
                return {};
            int x = 0, y = 0;
            ::Window child = 0;
            // The attributes give a position relative to the parent, which may be a window
            // manager's frame, so the window's origin is translated to the root window.
            XTranslateCoordinates (display, w, DefaultRootWindow (display), 0, 0, &x, &y, &child);
            return { x, y, a.width, a.height };
        }

        /** Mapped top-level windows of the process, bottom first. */
        juce::Array<::Window> windowsOf (long pid) const
        {
            juce::Array<::Window> result;
            if (display == nullptr)
                return result;

            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
                return result;

            for (unsigned int i = 0; i < count; ++i)
            {
                XWindowAttributes a {};
                if (XGetWindowAttributes (display, children[i], &a) != 0 && a.map_state == IsViewable
                    && pidOf (children[i]) == pid)
                    result.add (children[i]);
            }

            if (children != nullptr)
                XFree (children);
            return result;
        }

        Display* display = nullptr;
    };
}

bool HostSession::switchOpenGLOff()
{
    // Creates the shared data if nobody holds it yet and drops it again at the end, so the file
    // must be written before this function returns.
    juce::SharedResourcePointer<MySharedData> shared;
    shared->getProductTree().setProperty ("useGL", false, nullptr);
    const auto userData = shared->getUserTree().createCopy();
    return FileOps::replaceFileContents (shared->getUserDataFile(), [&] (juce::OutputStream& out)
    {
        userData.writeToStream (out);
        return true;
    });
}

HostSession::HostSession()
    : folderName (".session"), log (".log")
{
    folder = folderName.getFile();
    // On failure pid and window stay 0: hasEditor() is false and the commands return at once.
    if (! folder.createDirectory())
        return;

    pid = startProgram ({ FENDRIL_HOST_TOOL, "session", HostHarness::bundle().getFullPathName(), folder.getFullPathName() },
                        log.getFile());
    if (pid > 0)
        waitForEditor (startTimeoutMs);
}

bool HostSession::waitForEditor (int timeoutMs)
{
    // Cleared first, so that after a failed reopening hasEditor() does not report the old window.
    window = 0;
    const auto windowFile = folder.getChildFile ("window");
    const auto shown = waitUntil ([&]
    {
        // Ends the wait early if the host dies at startup. A child can be reaped only once, so the
        // result is kept; a later kill could otherwise hit a process that has taken over the pid.
        finished = finished || waitpid (pid, nullptr, WNOHANG) == pid;
        return finished || windowFile.getSize() > 0;
    }, timeoutMs);
    if (! shown || finished)
        return false;

    const auto id = (unsigned long) windowFile.loadFileAsString().trim().getLargeIntValue();

    // Shown once the server has mapped it.
    const XQuery x;
    // The id counts only once it is a viewable child of the root window that carries the host's
    // pid. This wait has a timeout of its own, so the whole call can take twice timeoutMs.
    if (waitUntil ([&] { return x.windowsOf (pid).contains ((::Window) id); }, timeoutMs))
        window = id;
    return window != 0;
}

bool HostSession::command (const char* name, const char* done, int timeoutMs)
{
    if (pid <= 0 || finished)
        return false;

    // Answer files are not deleted on this side, so a repeated command relies on the host having
    // removed the old answer.
    folder.getChildFile (name).create();
    return waitUntil ([&] { return folder.getChildFile (done).exists(); }, timeoutMs);
}

bool HostSession::reopenEditor (int timeoutMs)
{
    // Each step runs only if the one before succeeded. There are four waits (closed, window file
    // present, window file filled, window mapped), so 60000 ms can add up to 240 seconds.
    return command ("close", "closed", timeoutMs) && command ("open", "window", timeoutMs) && waitForEditor (timeoutMs);
}

HostSession::~HostSession()
{
    if (pid > 0 && ! finished)
    {
        // The blocking waitpid reaps the killed child, so that it is gone before its folder is
        // deleted.
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }
    folder.deleteRecursively();
}

juce::Rectangle<int> HostSession::editorBounds() const
{
    const XQuery x;
    return x.screenBoundsOf ((::Window) window);
}

juce::Array<juce::Rectangle<int>> HostSession::otherWindows() const
{
    juce::Array<juce::Rectangle<int>> result;
    if (pid <= 0)
        return result;

    const XQuery x;
    for (auto w : x.windowsOf (pid))
        if (w != (::Window) window)
            result.add (x.screenBoundsOf (w));
    return result;
}

bool HostSession::waitForWindows (const std::function<bool (const juce::Array<juce::Rectangle<int>>&)>& condition,
                                  int timeoutMs) const
{
    // The window list is fetched afresh for each test of the condition, about every 20 ms.
    return waitUntil ([&] { return condition (otherWindows()); }, timeoutMs);
}

juce::Image HostSession::capture (juce::Rectangle<int> area)
{
    const XQuery x;
    // The size is kept to at least 1 x 1, so an empty area gives one black pixel. A failed capture
    // gives a black image of the requested size.
    juce::Image image (juce::Image::RGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    if (x.display == nullptr || area.isEmpty())
        return image;

    auto* shot = XGetImage (x.display, DefaultRootWindow (x.display), area.getX(), area.getY(),
                            (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return image;

    // The low 24 bits are taken as red, green and blue, as on a usual true-colour screen, and
    // alpha is forced to opaque: 0x336699 becomes 0xff336699.
    for (int y = 0; y < area.getHeight(); ++y)
        for (int px = 0; px < area.getWidth(); ++px)
            image.setPixelAt (px, y, juce::Colour ((juce::uint32) (0xff000000u | (XGetPixel (shot, px, y) & 0xffffffu))));
    XDestroyImage (shot);
    return image;
}

bool HostSession::closeEditorAndRelease (int timeoutMs)
{
    return command ("release", "released", timeoutMs);
}

juce::String HostSession::quit (int timeoutMs)
{
    if (pid > 0 && ! finished)
    {
        folder.getChildFile ("quit").create();
        int status = 0;
        finished = waitUntil ([&] { return waitpid (pid, &status, WNOHANG) == pid; }, timeoutMs);
        // Only a normal exit has a code. After a death by signal, or when waitForEditor() has
        // already reaped the host, exitCode stays -1.
        if (finished && WIFEXITED (status))
            exitCode = WEXITSTATUS (status);
    }

    return output() + (finished ? "\n(exit code " + juce::String (exitCode) + ")" : juce::String ("\n(still running)"));
}

juce::String HostSession::output() const
{
    return log.getFile().loadFileAsString();
}
