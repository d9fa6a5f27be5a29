#include "editor/HoverTooltips.h"
#include "support/DesktopInput.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

// Tooltips under a real pointer (XTest on the test display), in real windows.
namespace
{
    constexpr int delayMs = 100;

    /** A window's content: one button with a tip. */
    struct TipPanel : juce::Component
    {
        explicit TipPanel (const juce::String& tip)
        {
            button.setTooltip (tip);
            addAndMakeVisible (button);
            setSize (200, 120);
            button.setBounds (40, 30, 120, 60);
        }

        juce::TextButton button { "button" };
    };

    class Tooltips : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! hasDisplay() || ! input.isAvailable())
                GTEST_SKIP() << "needs the test display";
            input.moveTo (away);
        }

        /** True once the tooltip window shows a tip. */
        static bool tipShows (HoverTooltips& tips)
        {
            auto* w = tips.getWindow();
            return w != nullptr && w->isVisible() && w->isOnDesktop();
        }

        static bool waitFor (const std::function<bool()>& condition) { return pumpMessagesUntil (condition, 20000); }

        const juce::Point<int> away { 2, 2 };
        DesktopInput input; // holds the test display for the whole test
    };
}

// An idle plug-in whose windows the pointer is away from runs no tooltip
// window (its timer, and JUCE's polling of the pointer for it); the pointer
// makes it on the way in and drops it on the way out, and the tips work
// each time it comes back.
TEST_F (Tooltips, TheTooltipWindowLivesOnlyWhileThePointerIsOverThePluginsWindows)
{
    TipPanel panel ("Save preset");
    HoverTooltips tips (panel, delayMs);
    TestWindow window (panel, { 300, 200 });
    pumpMessages (300);
    EXPECT_EQ (tips.getWindow(), nullptr) << "made while the pointer was away";

    for (int visit = 0; visit < 2; ++visit)
    {
        input.moveTo (DesktopInput::centreOf (panel.button));
        ASSERT_NE (tips.getWindow(), nullptr) << "visit " << visit;
        EXPECT_TRUE (waitFor ([&] { return tipShows (tips); })) << "visit " << visit;

        input.moveTo (away);
        EXPECT_TRUE (waitFor ([&] { return tips.getWindow() == nullptr; })) << "visit " << visit;
    }
}

// Windows opened after the tooltips were made (the plug-in's screens and
// browser) show their tips too: the pointer reaches them from a watched
// window, or the owner asks for the new windows to be watched.
TEST_F (Tooltips, WindowsOpenedLaterShowTheirTips)
{
    struct Case { const char* what; bool throughTheOwner; };
    for (const auto& c : { Case { "reached from the owner's window", true }, Case { "watched when opened", false } })
    {
        TipPanel owner ("Browse presets"), later ("Search online or local presets");
        HoverTooltips tips (owner, delayMs);
        TestWindow ownerWindow (owner, { 300, 200 });
        TestWindow laterWindow (later, { 520, 200 });

        if (c.throughTheOwner)
            input.moveTo (DesktopInput::centreOf (owner.button));
        else
            tips.watchWindows();

        input.moveTo (DesktopInput::centreOf (later.button));
        EXPECT_TRUE (waitFor ([&] { return tipShows (tips); })) << c.what;

        input.moveTo (away);
        EXPECT_TRUE (waitFor ([&] { return tips.getWindow() == nullptr; })) << c.what;
    }
}
