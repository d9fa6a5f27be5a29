/*
 * Checks isShownOnDesktop on a three-level component tree: false before a window holds the tree,
 * true once one does, and false again while the widget, its parent or the root is hidden.
 */
#include "editor/ShownOnDesktop.h"
#include "support/DesktopInput.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

// The display timers skip their work for a widget nobody can see.
TEST (ShownOnDesktop, AWidgetShowsOnlyWhileItAndEveryParentAreVisibleInAWindow)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs the test display";

    juce::Component top, middle, widget;
    top.setSize (100, 100);
    middle.setBounds (0, 0, 50, 50);
    widget.setBounds (0, 0, 20, 20);
    top.addAndMakeVisible (middle);
    middle.addAndMakeVisible (widget);

    EXPECT_FALSE (isShownOnDesktop (widget)) << "no window";

    // Declared after the components, so it is destroyed first, while its content still exists.
    TestWindow window (top);
    EXPECT_TRUE (isShownOnDesktop (widget));

    struct Case { const char* hidden; juce::Component* which; };
    for (const auto& c : { Case { "the widget", &widget }, Case { "a parent", &middle }, Case { "the window's content", &top } })
    {
        c.which->setVisible (false);
        EXPECT_FALSE (isShownOnDesktop (widget)) << c.hidden << " hidden";
        // Showing it again leaves the next case with a single hidden component.
        c.which->setVisible (true);
        EXPECT_TRUE (isShownOnDesktop (widget)) << c.hidden << " shown again";
    }
}
