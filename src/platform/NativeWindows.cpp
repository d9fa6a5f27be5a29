// JUCE's own connection to the display, so that the clip is ordered with the
// window's other requests (a connection of its own could reach the server
// after the window has gone, and an X error ends some hosts).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/NativeWindows.h"

#include <X11/extensions/shape.h>

#include <optional>

namespace
{
    /** The shape extension's entry points, from the library JUCE loads too. */
    struct ShapeFunctions
    {
        juce::DynamicLibrary library { "libXext.so.6" };
        decltype (&XShapeQueryExtension) query = reinterpret_cast<decltype (query)> (library.getFunction ("XShapeQueryExtension"));
        decltype (&XShapeCombineRectangles) combine = reinterpret_cast<decltype (combine)> (library.getFunction ("XShapeCombineRectangles"));
    };

    ShapeFunctions& functions()
    {
        static ShapeFunctions f;
        return f;
    }

    ::Display* display()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    }

    // Asked on the message thread only.
    std::optional<bool> available;
}

namespace NativeWindows
{
    bool canClip()
    {
        if (available.has_value())
            return *available;

        auto* d = display();
        if (d == nullptr)
            return false;

        auto& f = functions();
        int eventBase = 0, errorBase = 0;
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        available = f.query != nullptr && f.combine != nullptr && f.query (d, &eventBase, &errorBase) != False;
        return *available;
    }

    void loadTextTables()
    {
        XSupportsLocale();
    }

    void clipTo (const juce::Component& topLevel, juce::Rectangle<int> area)
    {
        auto* peer = topLevel.getPeer();
        if (peer == nullptr || &peer->getComponent() != &topLevel || ! canClip())
            return;

        const auto inside = area.getIntersection (topLevel.getLocalBounds());
        const auto physical = (inside.toFloat() * (float) peer->getPlatformScaleFactor()).getSmallestIntegerContainer()
                                  .getIntersection ({ 0, 0, 0x7fff, 0x7fff });
        XRectangle r { (short) physical.getX(), (short) physical.getY(),
                       (unsigned short) physical.getWidth(), (unsigned short) physical.getHeight() };

        // Sent at once, so that it reaches the server with the paint that follows.
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        functions().combine (display(), (::Window) peer->getNativeHandle(), ShapeBounding, 0, 0, &r, 1, ShapeSet, Unsorted);
        XFlush (display());
    }
}
