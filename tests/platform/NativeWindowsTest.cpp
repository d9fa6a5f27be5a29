#include "platform/NativeWindows.h"
#include "support/DesktopInput.h"
#include "support/GuiTestSupport.h"
#include "support/WindowShapeProbe.h"

#include <gtest/gtest.h>

TEST (NativeWindows, ClipsATopLevelWindowToAnAreaOfItAndBackToTheWhole)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs the test display";

    // The window goes on the shared test display, where JUCE's decoration
    // hints may be refused without a window manager.
    const DesktopInput displayHeld;
    juce::Component window;
    window.setBounds (120, 90, 300, 60);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    window.setVisible (true);

    ASSERT_TRUE (NativeWindows::canClip());
    EXPECT_EQ (windowShapeOf (window).getBounds().toString(), window.getLocalBounds().toString()) << "unclipped";

    const juce::Rectangle<int> areas[] = {
        { 75, 15, 150, 30 },  // a toast's box half-way through its fade
        { 0, 0, 300, 60 },    // the whole window again
        { 299, 0, 1, 60 },    // a sliver at the edge
        { -20, -20, 400, 400 } // more than the window: the whole of it shows
    };

    for (const auto& area : areas)
    {
        SCOPED_TRACE (area.toString());
        NativeWindows::clipTo (window, area);
        const auto shape = windowShapeOf (window);
        EXPECT_EQ (shape.getNumRectangles(), 1);
        EXPECT_EQ (shape.getBounds().toString(), area.getIntersection (window.getLocalBounds()).toString());
        EXPECT_EQ (window.getScreenBounds().toString(), "120 90 300 60") << "the window neither moves nor resizes";
    }

    // A component inside the window has no window of its own to clip.
    juce::Component child;
    child.setBounds (10, 10, 50, 20);
    window.addAndMakeVisible (child);
    NativeWindows::clipTo (window, { 20, 5, 100, 40 });
    NativeWindows::clipTo (child, { 0, 0, 5, 5 });
    EXPECT_EQ (windowShapeOf (window).getBounds().toString(), "20 5 100 40");

    window.removeFromDesktop();
}
