#include "editor/BV_TextEditor.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

// JUCE's text editor keeps juce::Desktop polling the pointer (a round trip
// to the X server ten times a second) for as long as it lives; the plug-in's
// text box does not, and leaves the registrations of other listeners alone,
// whichever of them goes first.
TEST (BV_TextEditor, LeavesTheDesktopsPointerPollOffAndOtherListenersRegistered)
{
    ASSERT_FALSE (desktopPollsThePointer()) << "nothing else in this test listens to the desktop";

    {
        BV_TextEditor name ("name"), comments ("comments");
        comments.setMultiLine (true, true);
        EXPECT_FALSE (desktopPollsThePointer());
    }

    {
        juce::TextEditor plain;
        EXPECT_TRUE (desktopPollsThePointer()) << "JUCE's own text editor polls";
        {
            BV_TextEditor mine;
            EXPECT_TRUE (desktopPollsThePointer());
        }
        EXPECT_TRUE (desktopPollsThePointer()) << "the other editor's registration is kept";
    }
    EXPECT_FALSE (desktopPollsThePointer());

    {
        BV_TextEditor mine;
        {
            juce::TextEditor plain;
            EXPECT_TRUE (desktopPollsThePointer());
        }
        EXPECT_FALSE (desktopPollsThePointer()) << "the other editor took its own registration back";
    }
    EXPECT_FALSE (desktopPollsThePointer());

    // A text editor made by JUCE (a label's) is taken back the same way.
    {
        juce::TextEditor labels;
        ASSERT_TRUE (desktopPollsThePointer());
        BV_TextEditor::stopPointerPoll (labels);
        EXPECT_FALSE (desktopPollsThePointer());
    }
    EXPECT_FALSE (desktopPollsThePointer());
}
