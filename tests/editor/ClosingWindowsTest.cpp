#include "editor/ClosingWindows.h"
#include "editor/Screen.h"
#include "editor/SettingsWindow.h"
#include "editor/WindsDownOnClose.h"
#include "support/DesktopInput.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"
#include "support/OpenWindows.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Windows whose content winds down when closed: hidden at once, taken apart
// over the ticks that follow, and never left behind by their processor.
namespace
{
    /** A content that takes a while to end its work, and may use its
        processor until it is deleted (as the browser does). */
    struct WindingDownPanel : juce::Component, WindsDownOnClose, juce::Timer
    {
        explicit WindingDownPanel (InternalPlugin* p = nullptr) : processor (p)
        {
            setSize (400, 300);
            startTimer (5);
        }

        ~WindingDownPanel() override
        {
            if (windowAliveWhenDeleted != nullptr)
                *windowAliveWhenDeleted = window != nullptr;
        }

        void windowClosed() override { ++closedCalls; }
        bool hasWoundDown() const override { return woundDown; }
        void timerCallback() override { seen = processor != nullptr ? processor->getName() : juce::String ("none"); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff305070)); }

        InternalPlugin* processor;
        juce::String seen;
        bool woundDown = false;
        int closedCalls = 0;
        juce::Component::SafePointer<SettingsWindow> window;
        bool* windowAliveWhenDeleted = nullptr;
    };

    class ClosingWindowsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! hasDisplay() || ! mouse.isAvailable())
                GTEST_SKIP() << "needs the test display";
        }

        void TearDown() override { closeOpenWindows(); }

        static bool waitFor (const std::function<bool()>& condition) { return pumpMessagesUntil (condition, 20000); }

        DesktopInput mouse; // holds the test display for the whole test
        juce::SharedResourcePointer<MySharedData> shared;
        ScopedDefaultSkin skin;
    };
}

// In a Screen and detached onto the desktop: closing hides the window and
// takes it off the list at once; the content goes once it has wound down (or
// after the time limit), while its window is still there, and then the
// window with whatever held it on the desktop.
TEST_F (ClosingWindowsTest, AClosedWindowHidesAtOnceAndGoesPartByPartOnceItsContentHasWoundDown)
{
    struct Case { const char* name; bool detached, windsDown; };
    for (const auto& c : { Case { "in a screen", false, true }, Case { "detached", true, true },
                           Case { "in a screen, never winding down", false, false } })
    {
        SCOPED_TRACE (c.name);
        auto* panel = new WindingDownPanel();
        juce::Component::SafePointer<WindingDownPanel> content (panel);
        auto* window = SettingsWindow::open ("Winding down", panel, nullptr);
        panel->window = window;
        bool windowAliveWhenDeleted = false;
        panel->windowAliveWhenDeleted = &windowAliveWhenDeleted;
        if (c.detached)
            window->moveToDesktop();
        pumpMessages (50);

        juce::Component::SafePointer<juce::Component> topLevel (c.detached ? static_cast<juce::Component*> (window)
                                                                            : Screen::getOpenScreens().getFirst());
        ASSERT_NE (topLevel, nullptr);
        ASSERT_TRUE (topLevel->isOnDesktop());

        mouse.click (window->getCloseButton().getScreenBounds().getCentre());
        ASSERT_TRUE (waitFor ([&] { return content != nullptr && content->closedCalls > 0; }));
        EXPECT_EQ (content->closedCalls, 1);
        EXPECT_FALSE (topLevel->isVisible());
        EXPECT_TRUE (SettingsWindow::getOpenWindows().isEmpty());
        EXPECT_EQ (content->getParentComponent(), nullptr);
        EXPECT_EQ (window->getContent(), nullptr);
        EXPECT_EQ (ClosingWindows::getNumClosing(), 1);

        if (c.windsDown)
        {
            pumpMessages (100);
            ASSERT_NE (content, nullptr) << "waits while its content winds down";
            content->woundDown = true;
        }

        ASSERT_TRUE (waitFor ([&] { return content == nullptr; }));
        EXPECT_TRUE (windowAliveWhenDeleted) << "the content goes first";
        ASSERT_TRUE (waitFor ([&] { return topLevel == nullptr; }));
        EXPECT_EQ (ClosingWindows::getNumClosing(), 0);
        EXPECT_TRUE (Screen::getOpenScreens().isEmpty());
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0) << "nothing stays on the desktop";
    }
}

// A host may delete the processor while one of its windows is open or a
// moment after the user closed it, on its own thread or with the message
// thread, and the window's screen may have gone already: the window, or what
// is left of it, goes with the processor at once, whose content uses it, and
// another processor's closing window goes on as before.
TEST_F (ClosingWindowsTest, AProcessorDeletedOnAnyThreadTakesItsClosingWindowsWithIt)
{
    struct Case { const char* name; bool onAnotherThread, screenGoneFirst, stillOpen; };
    for (const auto& c : { Case { "deleted on the message thread", false, false, false }, Case { "deleted on a plain thread", true, false, false },
                           Case { "its screen deleted first", false, true, false }, Case { "its window still open", false, false, true },
                           Case { "its window still open, deleted on a plain thread", true, false, true } })
    {
        SCOPED_TRACE (c.name);
        const auto onAnotherThread = c.onAnotherThread;
        auto doomed = std::make_unique<TestProcessor> (true);
        TestProcessor other (true);

        auto* doomedPanel = new WindingDownPanel (doomed.get());
        auto* otherPanel = new WindingDownPanel (&other);
        juce::Component::SafePointer<juce::Component> gone[] = { doomedPanel, SettingsWindow::open ("Doomed", doomedPanel, doomed.get()) };
        juce::Component::SafePointer<WindingDownPanel> kept (otherPanel);
        auto* keptWindow = SettingsWindow::open ("Other", otherPanel, &other);
        juce::Component::SafePointer<Screen> doomedScreen (Screen::getOpenScreens().getFirst());
        pumpMessages (30);

        if (! c.stillOpen)
            static_cast<SettingsWindow*> (gone[1].getComponent())->close();
        keptWindow->close();
        pumpMessages (30); // the contents' timers run on, hidden
        ASSERT_EQ (ClosingWindows::getNumClosing(), c.stillOpen ? 1 : 2);
        if (c.screenGoneFirst)
            delete doomedScreen.getComponent();

        if (onAnotherThread)
        {
            std::atomic<bool> done { false };
            std::thread host ([&] { doomed.reset(); done = true; });
            pumpMessagesUntil ([&] { return done.load(); }, 20000);
            host.join();
        }
        else
        {
            doomed.reset();
        }

        for (auto& part : gone)
            EXPECT_EQ (part, nullptr);
        EXPECT_EQ (doomedScreen, nullptr);
        EXPECT_EQ (ClosingWindows::getNumClosing(), 1);

        pumpMessages (30);
        ASSERT_NE (kept, nullptr);
        EXPECT_EQ (kept->seen, "Test");
        kept->woundDown = true;
        EXPECT_TRUE (waitFor ([&] { return ClosingWindows::getNumClosing() == 0; }));
        EXPECT_EQ (kept, nullptr);
    }
}

// A window that reaches the display in steps (a large content): the message
// that opens it makes no native window, and the screen comes onto the display
// unmapped, then mapped, then in front, at ticks of their own. Closed, or
// taken by its processor, at any of those steps, it is never shown again and
// leaves nothing on the desktop.
TEST_F (ClosingWindowsTest, AWindowArrivingInStepsClosedOrLeftByItsProcessorAtAnyStepIsNeverShownAgain)
{
    const auto screenOf = [] (SettingsWindow* window) -> Screen*
    {
        for (auto* s : Screen::getOpenScreens())
            if (s->getHostedWindow() == window)
                return s;
        return nullptr;
    };

    {
        SCOPED_TRACE ("left alone");
        auto* window = SettingsWindow::openInSteps ("Steps", new WindingDownPanel(), nullptr);
        juce::Component::SafePointer<Screen> screen (screenOf (window));
        ASSERT_NE (screen, nullptr);
        EXPECT_FALSE (screen->isOnDesktop()) << "no native window in the opening message";
        ASSERT_TRUE (waitFor ([&] { return screen->isOnDesktop(); }));
        EXPECT_FALSE (screen->isVisible()) << "made unmapped";
        ASSERT_TRUE (waitFor ([&] { return screen->hasArrived(); }));
        EXPECT_TRUE (screen->isVisible());
        EXPECT_TRUE (window->isShowing());
        closeOpenWindows();
    }

    using Stage = std::function<bool (Screen&)>;
    struct Case { const char* name; Stage reached; };
    const Case stages[] = {
        { "before it has a native window", [] (Screen&) { return true; } },
        { "made unmapped", [] (Screen& s) { return s.isOnDesktop(); } },
        { "drawn in part, unmapped", [] (Screen& s) { return s.getBandsDrawn() >= 2 && ! s.isVisible(); } },
        { "mapped, not yet in front", [] (Screen& s) { return s.isVisible() && ! s.hasArrived(); } },
        { "arrived", [] (Screen& s) { return s.hasArrived(); } },
    };

    for (const auto& stage : stages)
    {
        for (const bool processorGoes : { false, true })
        {
            SCOPED_TRACE (juce::String (stage.name) + (processorGoes ? ", its processor deleted" : ", closed"));
            auto processor = std::make_unique<TestProcessor> (true);
            auto* panel = new WindingDownPanel (processor.get());
            juce::Component::SafePointer<WindingDownPanel> content (panel);
            auto* window = SettingsWindow::openInSteps ("Steps", panel, processor.get());
            juce::Component::SafePointer<Screen> screen (screenOf (window));
            ASSERT_NE (screen, nullptr);
            ASSERT_TRUE (waitFor ([&] { return stage.reached (*screen); }));

            if (processorGoes)
                processor.reset();
            else
                window->close();

            // The content takes a while to wind down (as a worker would), and
            // the screen's steps would have come meanwhile.
            bool shownAgain = false;
            const auto start = juce::Time::getMillisecondCounter();
            waitFor ([&]
            {
                shownAgain = shownAgain || (screen != nullptr && screen->isVisible());
                if (content != nullptr && juce::Time::getMillisecondCounter() > start + 60)
                    content->woundDown = true;
                return screen == nullptr && content == nullptr;
            });
            EXPECT_FALSE (shownAgain);
            EXPECT_EQ (screen, nullptr);
            EXPECT_EQ (content, nullptr);
            EXPECT_EQ (ClosingWindows::getNumClosing(), 0);
            EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0) << "nothing stays on the desktop";
        }
    }
}
