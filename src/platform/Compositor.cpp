// JUCE's own connection to the display where there is one: a connection of
// its own costs a handshake with the server, several milliseconds of the
// message thread on a busy machine.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/Compositor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace
{
    bool hasSelectionOwner (::Display* display)
    {
        const auto selection = "_NET_WM_CM_S" + std::to_string (DefaultScreen (display));
        const auto atom = XInternAtom (display, selection.c_str(), False);
        return XGetSelectionOwner (display, atom) != None;
    }
}

namespace Compositor
{
    bool isRunning()
    {
        if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
        {
            if (auto* display = windowSystem->getDisplay())
            {
                const juce::XWindowSystemUtilities::ScopedXLock xLock;
                return hasSelectionOwner (display);
            }
        }

        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return false;

        const auto running = hasSelectionOwner (display);
        XCloseDisplay (display);
        return running;
    }
}
