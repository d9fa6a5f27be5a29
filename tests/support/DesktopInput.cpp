// JUCE's own display connection, to wait until it has read what the server sent.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/DesktopInput.h"

#include "support/DesktopLock.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"
#include "support/MessageLoopWaits.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>

#include <iostream>
#include <optional>

namespace juce
{
    // JUCE's hidden message window: it reads and drops whatever is sent there.
    extern ::Window juce_messageWindowHandle;
}

namespace
{
    constexpr int settleMs = 25;
    constexpr int deadlineMs = 20000;

    int ignoreXError (Display*, XErrorEvent*) { return 0; }

    void makeXErrorsNonFatal()
    {
        // The test runner is no JUCE application, so JUCE installs no X error
        // handler of its own; without a window manager some of its window
        // properties are refused, which would end the process.
        static const bool installed = [] { XSetErrorHandler (ignoreXError); return true; }();
        juce::ignoreUnused (installed);
    }
}

struct DesktopInput::Impl
{
    Impl()
    {
        if (! hasDisplay())
            return;

        // Another test process may drive the pointer: wait for it.
        lock.emplace();
        if (! lock->isHeld())
            std::cerr << "DesktopInput: another process kept the pointer past the wait;"
                         " the input of this test may mix with its input" << std::endl;
        display = XOpenDisplay (nullptr);

        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (display != nullptr && ! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
        {
            XCloseDisplay (display);
            display = nullptr;
        }
    }

    ~Impl()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    void flush() { XSync (display, False); }

    std::optional<DesktopLock> lock;
    Display* display = nullptr;
};

DesktopInput::DesktopInput() : impl (std::make_unique<Impl>())
{
    makeXErrorsNonFatal();
}

DesktopInput::~DesktopInput()
{
    if (isAvailable())
    {
        releaseModifiers();
        sendTo (pointer, [this]
        {
            for (int button = 1; button <= 3; ++button)
                XTestFakeButtonEvent (impl->display, (unsigned) button, False, CurrentTime);
        });
    }
}

bool DesktopInput::isAvailable() const noexcept
{
    return impl->display != nullptr;
}

namespace
{
    ::Display* juceDisplay()
    {
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        return system != nullptr ? system->getDisplay() : nullptr;
    }

    /** Makes the server handle every request JUCE has made so far (windows
        shown, moved or raised) before input is sent. */
    void syncJuce()
    {
        if (auto* jd = juceDisplay())
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            XSync (jd, False);
        }
    }

    bool hasUnreadBytes (int fd)
    {
        pollfd p { fd, POLLIN, 0 };
        return ::poll (&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
    }

    /** The top-level windows of this process, frontmost first. */
    juce::Array<::Window> ownWindows()
    {
        juce::Array<::Window> windows;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* peer = desktop.getComponent (i)->getPeer())
                windows.add ((::Window) peer->getNativeHandle());
        return windows;
    }

    /** This process's frontmost visible window containing the screen point, or 0. */
    ::Window ownWindowAt (juce::Point<int> p)
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); c->isVisible() && c->getScreenBounds().contains (p))
                if (auto* peer = c->getPeer())
                    return (::Window) peer->getNativeHandle();
        return 0;
    }

    /** The window itself or the top-level window it lies in. */
    ::Window topLevelOf (::Display* d, ::Window w)
    {
        const auto root = DefaultRootWindow (d);
        while (w != 0 && w != root && w != PointerRoot)
        {
            ::Window rootReturn = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (d, w, &rootReturn, &parent, &children, &count) == 0)
                return 0;
            if (children != nullptr)
                XFree (children);
            if (parent == root)
                return w;
            w = parent;
        }
        return 0;
    }
}

void DesktopInput::settle()
{
    // Once the server has handled the fake input, the events it made for this
    // process wait on JUCE's own connection. A round trip on that connection
    // reads them all into its queue; then the message loop runs until JUCE has
    // handled every one of them, however busy the machine is.
    if (auto* jd = juceDisplay())
    {
        bool queued = false;
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            XSync (jd, False);
            queued = XQLength (jd) > 0;
        }

        if (queued)
        {
            // Events already read off the socket wake nobody: a message to
            // JUCE's hidden window makes its connection readable again.
            XEvent wake {};
            wake.xclient.type = ClientMessage;
            wake.xclient.window = juce::juce_messageWindowHandle;
            wake.xclient.message_type = XInternAtom (impl->display, "FENDRIL_TEST_WAKE", False);
            wake.xclient.format = 32;
            XSendEvent (impl->display, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
            impl->flush();

            pumpMessagesUntil ([jd]
            {
                const juce::XWindowSystemUtilities::ScopedXLock lock;
                return XQLength (jd) == 0 && ! hasUnreadBytes (ConnectionNumber (jd));
            }, deadlineMs);
        }
    }

    // Then what JUCE posted while handling them.
    runPostedMessages();
    pumpMessages (settleMs);
}

void DesktopInput::sendTo (juce::Point<int> p, const std::function<void()>& send)
{
    // Other test processes put windows on the same display at any time, and
    // without a window manager the newest lies on top. With the server held,
    // the window of this process at the point is raised if it is covered, and
    // the input goes out before anything else can change the stacking.
    auto* d = impl->display;
    syncJuce();
    XGrabServer (d);

    ::Window child = 0;
    int x = 0, y = 0;
    const auto root = DefaultRootWindow (d);
    XTranslateCoordinates (d, root, root, p.x, p.y, &x, &y, &child);

    if (! ownWindows().contains (child))
        if (const auto own = ownWindowAt (p); own != 0)
            XRaiseWindow (d, own);

    send();
    XUngrabServer (d);
    impl->flush();
    settle();
}

void DesktopInput::sendKeys (const std::function<void()>& send)
{
    // Keys go to the window holding the X focus: give it back to this
    // process's focused window when another process's new window took it.
    auto* d = impl->display;
    syncJuce();
    XGrabServer (d);

    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus (d, &focus, &revert);
    const auto own = ownWindows();

    if (! own.contains (topLevelOf (d, focus)))
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            if (auto* peer = focused->getPeer())
                XSetInputFocus (d, (::Window) peer->getNativeHandle(), RevertToParent, CurrentTime);

    send();
    XUngrabServer (d);
    impl->flush();
    settle();
}

void DesktopInput::moveTo (juce::Point<int> p)
{
    pointer = p;
    sendTo (p, [this, p] { XTestFakeMotionEvent (impl->display, -1, p.x, p.y, CurrentTime); });
}

void DesktopInput::press (int button)
{
    sendTo (pointer, [this, button] { XTestFakeButtonEvent (impl->display, (unsigned) button, True, CurrentTime); });
}

void DesktopInput::release (int button)
{
    sendTo (pointer, [this, button] { XTestFakeButtonEvent (impl->display, (unsigned) button, False, CurrentTime); });
}

void DesktopInput::holdModifiers (int flags)
{
    const auto send = [this] (KeySym sym, bool down)
    {
        XTestFakeKeyEvent (impl->display, XKeysymToKeycode (impl->display, sym), down ? True : False, CurrentTime);
    };

    heldModifiers |= flags;
    sendKeys ([&]
    {
        if ((flags & juce::ModifierKeys::shiftModifier) != 0)   send (XK_Shift_L, true);
        if ((flags & juce::ModifierKeys::ctrlModifier) != 0)    send (XK_Control_L, true);
        if ((flags & juce::ModifierKeys::altModifier) != 0)     send (XK_Alt_L, true);
    });
}

void DesktopInput::releaseModifiers()
{
    const auto send = [this] (KeySym sym)
    {
        XTestFakeKeyEvent (impl->display, XKeysymToKeycode (impl->display, sym), False, CurrentTime);
    };

    const auto held = heldModifiers;
    heldModifiers = 0;
    sendKeys ([&]
    {
        if ((held & juce::ModifierKeys::shiftModifier) != 0)   send (XK_Shift_L);
        if ((held & juce::ModifierKeys::ctrlModifier) != 0)    send (XK_Control_L);
        if ((held & juce::ModifierKeys::altModifier) != 0)     send (XK_Alt_L);
    });
}

void DesktopInput::click (juce::Point<int> p, int button)
{
    moveTo (p);
    press (button);
    release (button);
}

void DesktopInput::doubleClick (juce::Point<int> p)
{
    moveTo (p);
    sendTo (p, [this]
    {
        for (int i = 0; i < 2; ++i)
        {
            XTestFakeButtonEvent (impl->display, 1, True, CurrentTime);
            XTestFakeButtonEvent (impl->display, 1, False, CurrentTime);
        }
    });
}

void DesktopInput::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    moveTo (from);
    press (1);
    for (int i = 1; i <= steps; ++i)
        moveTo (from + (to - from) * i / steps);
    release (1);
}

void DesktopInput::type (const juce::String& text)
{
    for (auto c : text)
    {
        KeySym sym = NoSymbol;
        if (c == '\n')        sym = XK_Return;
        else if (c == 0x1b)   sym = XK_Escape;
        else if (c == '.')    sym = XK_period;
        else if (c == '-')    sym = XK_minus;
        else if (c == '@')    sym = XK_at;
        else if (c == '_')    sym = XK_underscore;
        else if (c == ' ')    sym = XK_space;
        else if (c == '\b')   sym = XK_BackSpace;
        else                  sym = (KeySym) c;

        // Capitals and shifted signs ('@', '_') need the shift key held.
        const auto code = XKeysymToKeycode (impl->display, sym);
        const auto shifted = XkbKeycodeToKeysym (impl->display, code, 0, 0) != sym;
        const auto shiftCode = XKeysymToKeycode (impl->display, XK_Shift_L);

        sendKeys ([&]
        {
            if (shifted)
                XTestFakeKeyEvent (impl->display, shiftCode, True, CurrentTime);

            XTestFakeKeyEvent (impl->display, code, True, CurrentTime);
            XTestFakeKeyEvent (impl->display, code, False, CurrentTime);

            if (shifted)
                XTestFakeKeyEvent (impl->display, shiftCode, False, CurrentTime);
        });
    }
}

juce::Point<int> DesktopInput::at (const juce::Component& c, juce::Point<int> local)
{
    return c.localPointToGlobal (local);
}

juce::Point<int> DesktopInput::centreOf (const juce::Component& c)
{
    return c.localPointToGlobal (c.getLocalBounds().getCentre());
}

//==============================================================================
TestWindow::TestWindow (juce::Component& c, juce::Point<int> topLeft)
    : content (c)
{
    makeXErrorsNonFatal();
    content.setTopLeftPosition (topLeft);
    content.addToDesktop (0);
    content.setVisible (true);
    content.toFront (true);
    pumpMessagesUntil ([this] { return content.isShowing() && content.getPeer() != nullptr; }, 20000);
    pumpMessages (100);
}

TestWindow::~TestWindow()
{
    // Hidden first, as a closing window hides what it shows: an OpenGL
    // context detaches then, while the window its own X window is tied to
    // still exists. Events for that X window after the window has gone
    // would reach a deleted window.
    content.setVisible (false);
    content.removeFromDesktop();
    pumpMessages (20);
}
