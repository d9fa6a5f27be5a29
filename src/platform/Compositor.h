#pragma once

/** Whether the display composites its windows.

    Without a compositing manager the X server draws a semi-transparent
    window opaque: a dimming layer over the screen would black it out. */
namespace Compositor
{
    /** True when a compositing manager runs on the display's default screen
        (the `_NET_WM_CM_S<n>` selection has an owner). False without a display. */
    bool isRunning();
}
