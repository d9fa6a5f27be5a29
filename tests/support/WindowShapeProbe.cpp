// Asks the X server for a window's bounding shape and gathers the answer into a rectangle list,
// returning an empty list when a prerequisite is absent. The define must precede the first JUCE
// include, or JUCE's X11 declarations stay hidden.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "support/WindowShapeProbe.h"

#include <X11/extensions/shape.h>

juce::RectangleList<int> windowShapeOf (const juce::Component& topLevel)
{
    juce::RectangleList<int> shape;
    auto* peer = topLevel.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer == nullptr || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return shape;

    // Static, so the library stays loaded and the function pointer remains valid between calls.
    static juce::DynamicLibrary xext ("libXext.so.6");
    const auto getRectangles = reinterpret_cast<decltype (&XShapeGetRectangles)> (xext.getFunction ("XShapeGetRectangles"));
    if (getRectangles == nullptr)
        return shape;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    int count = 0, ordering = 0;
    if (auto* rectangles = getRectangles (windowSystem->getDisplay(), (::Window) peer->getNativeHandle(), ShapeBounding, &count, &ordering))
    {
        for (int i = 0; i < count; ++i)
            shape.add (rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
        // Xlib allocated the array, so it must be released with XFree, after the copy.
        XFree (rectangles);
    }

    return shape;
}
