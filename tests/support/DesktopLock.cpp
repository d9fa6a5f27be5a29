// JUCE's X symbol table, to route its focus changes through the lock.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/DesktopLock.h"

#include "support/GuiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

namespace
{
    juce::String lockName()
    {
        auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", "none");
        return "fendril-desktop-input-" + display.retainCharacters ("0123456789");
    }

    /** One lock file per process: a second handle on it would drop the
        process's lock when it closes. */
    struct ProcessLock
    {
        std::mutex mutex;
        int holders = 0;
        juce::InterProcessLock lock { lockName() };

        static ProcessLock& get()
        {
            static ProcessLock instance;
            return instance;
        }
    };

    juce::X11Symbols::XSetInputFocus juceSetInputFocus = nullptr;

    void setInputFocusUnderTheLock (::Display* display, ::Window window, int revertTo, ::Time time)
    {
        DesktopLock lock;
        juceSetInputFocus (display, window, revertTo, time);
        // The change must reach the server before another process may type.
        XSync (display, False);
    }
}

DesktopLock::DesktopLock (int timeoutMs)
{
    auto& p = ProcessLock::get();
    const std::lock_guard<std::mutex> guard (p.mutex);

    if (p.holders == 0 && ! p.lock.enter (timeoutMs))
        return;

    ++p.holders;
    held = true;
}

DesktopLock::~DesktopLock()
{
    if (! held)
        return;

    auto& p = ProcessLock::get();
    const std::lock_guard<std::mutex> guard (p.mutex);

    if (--p.holders == 0)
        p.lock.exit();
}

void guardFocusChangesWithTheDesktopLock()
{
    // Asking for the displays loads JUCE's X symbols first, which would
    // otherwise overwrite the guard.
    if (! hasDisplay() || juceSetInputFocus != nullptr)
        return;

    auto* symbols = juce::X11Symbols::getInstance();
    juceSetInputFocus = symbols->xSetInputFocus;
    symbols->xSetInputFocus = setInputFocusUnderTheLock;
}
