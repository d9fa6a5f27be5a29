#include "platform/Compositor.h"

#include <X11/Xlib.h>

#include <string>

namespace Compositor
{
    bool isRunning()
    {
        // A connection of its own: a few requests, with no share in JUCE's.
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return false;

        const auto selection = "_NET_WM_CM_S" + std::to_string (DefaultScreen (display));
        const auto atom = XInternAtom (display, selection.c_str(), False);
        const auto running = XGetSelectionOwner (display, atom) != None;
        XCloseDisplay (display);
        return running;
    }
}
