#pragma once

#include <dlfcn.h>

/** Benchmarks that open windows on the display (Xvfb). */
namespace BenchDisplay
{
    /** This program is no JUCE application, so JUCE installs no X error
        handler: without a window manager some window properties are refused,
        which would end the process. */
    inline void makeXErrorsNonFatal()
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
            if (auto* set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
                set ([] (void*, void*) { return 0; });
    }
}
