#include "support/DesktopInput.h"

#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
    constexpr int settleMs = 25;

    int ignoreXError (Display*, XErrorEvent*) { return 0; }

    void makeXErrorsNonFatal()
    {
        // The test runner is no JUCE application, so JUCE installs no X error
        // handler of its own; without a window manager some of its window
        // properties are refused, which would end the process.
        static const bool installed = [] { XSetErrorHandler (ignoreXError); return true; }();
        juce::ignoreUnused (installed);
    }

    juce::String lockName()
    {
        auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", "none");
        return "fendril-desktop-input-" + display.retainCharacters ("0123456789");
    }
}

struct DesktopInput::Impl
{
    Impl() : lock (lockName())
    {
        if (! hasDisplay())
            return;

        // Another test process may drive the pointer: wait for it.
        locked = lock.enter (60000);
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
        if (locked)
            lock.exit();
    }

    void flush() { XSync (display, False); }

    juce::InterProcessLock lock;
    bool locked = false;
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
        for (int button = 1; button <= 3; ++button)
            XTestFakeButtonEvent (impl->display, (unsigned) button, False, CurrentTime);
        impl->flush();
        settle();
    }
}

bool DesktopInput::isAvailable() const noexcept
{
    return impl->display != nullptr;
}

void DesktopInput::settle()
{
    // The events travel through the server to JUCE's own connection.
    pumpMessages (settleMs);
}

void DesktopInput::moveTo (juce::Point<int> p)
{
    XTestFakeMotionEvent (impl->display, -1, p.x, p.y, CurrentTime);
    impl->flush();
    settle();
}

void DesktopInput::press (int button)
{
    XTestFakeButtonEvent (impl->display, (unsigned) button, True, CurrentTime);
    impl->flush();
    settle();
}

void DesktopInput::release (int button)
{
    XTestFakeButtonEvent (impl->display, (unsigned) button, False, CurrentTime);
    impl->flush();
    settle();
}

void DesktopInput::holdModifiers (int flags)
{
    const auto send = [this] (KeySym sym, bool down)
    {
        XTestFakeKeyEvent (impl->display, XKeysymToKeycode (impl->display, sym), down ? True : False, CurrentTime);
    };

    if ((flags & juce::ModifierKeys::shiftModifier) != 0)   send (XK_Shift_L, true);
    if ((flags & juce::ModifierKeys::ctrlModifier) != 0)    send (XK_Control_L, true);
    if ((flags & juce::ModifierKeys::altModifier) != 0)     send (XK_Alt_L, true);

    heldModifiers |= flags;
    impl->flush();
    settle();
}

void DesktopInput::releaseModifiers()
{
    const auto send = [this] (KeySym sym)
    {
        XTestFakeKeyEvent (impl->display, XKeysymToKeycode (impl->display, sym), False, CurrentTime);
    };

    if ((heldModifiers & juce::ModifierKeys::shiftModifier) != 0)   send (XK_Shift_L);
    if ((heldModifiers & juce::ModifierKeys::ctrlModifier) != 0)    send (XK_Control_L);
    if ((heldModifiers & juce::ModifierKeys::altModifier) != 0)     send (XK_Alt_L);

    heldModifiers = 0;
    impl->flush();
    settle();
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
    for (int i = 0; i < 2; ++i)
    {
        XTestFakeButtonEvent (impl->display, 1, True, CurrentTime);
        XTestFakeButtonEvent (impl->display, 1, False, CurrentTime);
    }
    impl->flush();
    settle();
    settle();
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

        if (shifted)
            XTestFakeKeyEvent (impl->display, shiftCode, True, CurrentTime);

        XTestFakeKeyEvent (impl->display, code, True, CurrentTime);
        XTestFakeKeyEvent (impl->display, code, False, CurrentTime);

        if (shifted)
            XTestFakeKeyEvent (impl->display, shiftCode, False, CurrentTime);

        impl->flush();
        settle();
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
    pumpMessagesUntil ([this] { return content.isShowing() && content.getPeer() != nullptr; }, 2000);
    pumpMessages (100);
}

TestWindow::~TestWindow()
{
    content.removeFromDesktop();
    pumpMessages (20);
}
