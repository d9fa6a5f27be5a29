#include "editor/KeptDrawing.h"
#include "editor/Screen.h"
#include "editor/SettingsWindow.h"
#include "support/DesktopInput.h"
#include "support/FakeCompositor.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"
#include "support/OpenWindows.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

// Windows are driven as a user drives them: real pointer events on the test
// display (XTest), in real desktop windows.
namespace
{
    /** A content that uses its processor all the time, as the real screens do:
        a window left behind after the processor goes is a use after free. */
    struct ProcessorPanel : juce::Component, juce::Timer
    {
        explicit ProcessorPanel (InternalPlugin& p) : processor (p)
        {
            setSize (400, 300);
            startTimer (5);
        }

        void timerCallback() override { seen = processor.getName() + juce::String (processor.getParameters().size()); }
        void paint (juce::Graphics& g) override { g.drawText (processor.getName(), getLocalBounds(), juce::Justification::centred); }

        InternalPlugin& processor;
        juce::String seen;
    };

    struct Panel : juce::Component
    {
        Panel (int w = 400, int h = 300) { setSize (w, h); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff305070)); }
    };

    class SettingsWindows : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! hasDisplay() || ! mouse.isAvailable())
                GTEST_SKIP() << "needs the test display";
        }

        void TearDown() override { closeOpenWindows(); }

        static juce::Point<int> titleStripPoint (SettingsWindow& w)
        {
            return w.getScreenPosition() + juce::Point<int> (40, SettingsWindow::titleHeight / 2);
        }

        static juce::Point<int> centreOnScreen (juce::Component& c)
        {
            return c.getScreenBounds().getCentre();
        }

        /** Runs the message loop until the condition holds (events travel through the X server). */
        static bool waitFor (const std::function<bool()>& condition) { return pumpMessagesUntil (condition, 20000); }

        DesktopInput mouse; // holds the test display for the whole test
        juce::SharedResourcePointer<MySharedData> shared; // the windows' shared data installs a skin of its own first
        ScopedDefaultSkin skin;
    };

    /** The same on an X server of the test's own (ctest "FocusTestsOnOwnDisplay"),
        for tests that stand in for a compositing manager: every process on
        the server would see it. */
    class SettingsWindowsOnOwnDisplay : public SettingsWindows
    {
    protected:
        void SetUp() override
        {
            if (! hasOwnDisplay())
                GTEST_SKIP() << "runs on a display of its own (ctest FocusTestsOnOwnDisplay)";
            SettingsWindows::SetUp();
        }
    };
}

namespace
{
    /** A tall content of thin rows, each noting the state of its screen
        whenever it is drawn. */
    struct RowsPanel : juce::Component
    {
        struct Drawn { int band; bool mapped; bool kept; };

        struct Row : juce::Component
        {
            explicit Row (RowsPanel& p) : panel (p) {}

            void paint (juce::Graphics& g) override
            {
                g.fillAll (juce::Colour::fromHSV ((float) getY() / 800.0f, 0.6f, 0.7f, 1.0f));
                auto* screen = findParentComponentOfClass<Screen>();
                auto* window = findParentComponentOfClass<SettingsWindow>();
                const auto* kept = window != nullptr ? dynamic_cast<KeptDrawing*> (window->getCachedComponentImage()) : nullptr;
                panel.drawn.push_back ({ screen != nullptr ? screen->getBandsDrawn() : -1,
                                         screen != nullptr && screen->isVisible(),
                                         kept != nullptr && ! kept->isLettingGo() });
                ++count;
            }

            RowsPanel& panel;
            int count = 0;
        };

        RowsPanel()
        {
            for (int i = 0; i < 80; ++i)
            {
                rows.push_back (std::make_unique<Row> (*this));
                addAndMakeVisible (*rows.back());
                rows.back()->setBounds (0, 10 * i, 600, 10);
            }
            setSize (600, 800);
        }

        std::vector<std::unique_ptr<Row>> rows;
        std::vector<Drawn> drawn;
    };
}

// A large window's first drawing is made before it is mapped, a band at a
// time in messages of their own; the mapped window shows that drawing
// without drawing its content again, and then stops keeping it.
TEST_F (SettingsWindows, AWindowArrivingInStepsIsDrawnABandAtATickWhileUnmappedAndShownFromThatDrawing)
{
    auto* panel = new RowsPanel();
    auto* window = SettingsWindow::openInSteps ("Rows", panel, nullptr);
    juce::Component::SafePointer<Screen> screen (dynamic_cast<Screen*> (window->getParentComponent()));
    ASSERT_NE (screen, nullptr);
    ASSERT_TRUE (waitFor ([&] { return screen == nullptr || screen->hasArrived(); }));
    ASSERT_NE (screen, nullptr);
    pumpMessages (300);

    std::map<int, int> rowsPerBand;
    for (const auto& d : panel->drawn)
    {
        if (! d.mapped)
            ++rowsPerBand[d.band];
        EXPECT_FALSE (d.mapped && d.kept) << "a row drawn again while its first drawing is shown";
    }

    EXPECT_GE (rowsPerBand.size(), 5u) << "drawn in bands";
    for (const auto& [band, rows] : rowsPerBand)
    {
        EXPECT_GT (band, 0) << "nothing drawn before the bands";
        EXPECT_LE (rows, 16) << "band " << band;
    }

    for (const auto& row : panel->rows)
        EXPECT_GE (row->count, 1) << "row at " << row->getY() << " drawn before the mapping";

    const auto* kept = dynamic_cast<KeptDrawing*> (window->getCachedComponentImage());
    EXPECT_TRUE (kept == nullptr || kept->isLettingGo()) << "nothing kept once arrived and painted";
    EXPECT_TRUE (window->isShowing());
}

// With a compositing manager running, which draws the dimming as a dimming.
TEST_F (SettingsWindowsOnOwnDisplay, OpenTitledAroundTheContentInADimmedScreenCentredOnTheMainDisplay)
{
    const FakeCompositor compositor;
    ASSERT_TRUE (compositor.isOwner());
    juce::Component::SafePointer<juce::Component> content (new Panel());
    auto* window = SettingsWindow::open ("Save Preset", content, nullptr);
    pumpMessages (50);

    EXPECT_EQ (window->getBounds().getWidth(), 420);
    EXPECT_EQ (window->getBounds().getHeight(), 340);
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (10, 30, 400, 300));
    EXPECT_EQ (window->getWindowTitle(), "Save Preset");

    ASSERT_EQ (Screen::getOpenScreens().size(), 1);
    auto* screen = Screen::getOpenScreens().getFirst();
    const auto mainArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_TRUE (screen->isOnDesktop());
    EXPECT_EQ (screen->getScreenBounds(), mainArea);
    EXPECT_EQ (window->getParentComponent(), screen);
    EXPECT_EQ (window->getScreenBounds().getCentre(), mainArea.getCentre());

    // The screen dims what lies beside the window.
    const auto dimmed = renderComponent (*screen);
    EXPECT_EQ (hex (pixelAt (dimmed, 5, 5)), hex (juce::Colours::black.withAlpha ((juce::uint8) 0xb2)));

    // Title strip in the control colour over the panel, title in the accent.
    const auto image = renderComponent (*window);
    saveSnapshot (image, "settings-window");
    EXPECT_GT (countPaintedPixels (image, { 0, 0, 420, 30 }), 400 * 25);
    EXPECT_TRUE (window->getDesktopButton().isVisible());
    EXPECT_EQ (window->getCloseButton().getBounds(), juce::Rectangle<int> (395, 5, 20, 20));
    EXPECT_EQ (window->getDesktopButton().getBounds(), juce::Rectangle<int> (373, 5, 20, 20));
}

TEST_F (SettingsWindows, PressingTheTitleStripDetachesTheWindowAndItsScreenGoes)
{
    auto* window = SettingsWindow::open ("Parameter", new Panel(), nullptr);
    juce::Component::SafePointer<SettingsWindow> safeWindow (window);
    juce::Component::SafePointer<Screen> screen (Screen::getOpenScreens().getFirst());
    pumpMessages (50);
    const auto before = window->getScreenBounds();

    // The screen deletes itself inside this press; ASan watches that nothing touches it later.
    mouse.moveTo (titleStripPoint (*window));
    mouse.press();
    waitFor ([&] { return screen == nullptr; });

    ASSERT_NE (safeWindow, nullptr);
    EXPECT_EQ (screen, nullptr);
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_EQ (window->getScreenBounds(), before) << "stays where it was";
    EXPECT_FALSE (window->getDesktopButton().isVisible());

    // Still pressed: the same gesture drags the window.
    const auto pressedAt = titleStripPoint (*window);
    for (int i = 1; i <= 4; ++i)
        mouse.moveTo (pressedAt + juce::Point<int> (10 * i, 5 * i));
    waitFor ([&] { return window->getScreenPosition() == before.getPosition() + juce::Point<int> (40, 20); });
    mouse.release();
    EXPECT_EQ (window->getScreenPosition(), before.getPosition() + juce::Point<int> (40, 20));

    // Its X closes it and takes it off the process-wide list.
    mouse.click (centreOnScreen (window->getCloseButton()));
    waitFor ([&] { return safeWindow == nullptr; });
    EXPECT_EQ (safeWindow, nullptr);
    EXPECT_TRUE (SettingsWindow::getOpenWindows().isEmpty());
}

TEST_F (SettingsWindows, TheDesktopButtonDetachesAndTheCloseButtonDeletesWindowScreenAndContent)
{
    {
        auto* window = SettingsWindow::open ("Desktop", new Panel(), nullptr);
        juce::Component::SafePointer<Screen> screen (Screen::getOpenScreens().getFirst());
        pumpMessages (50);

        mouse.click (centreOnScreen (window->getDesktopButton()));
        waitFor ([&] { return screen == nullptr; });
        EXPECT_EQ (screen, nullptr);
        EXPECT_TRUE (window->isOnDesktop());
        EXPECT_FALSE (window->getDesktopButton().isVisible());
        EXPECT_EQ (SettingsWindow::getOpenWindows().size(), 1);
        window->close();
    }

    {
        juce::Component::SafePointer<juce::Component> content (new Panel());
        auto* window = SettingsWindow::open ("Close", content, nullptr);
        juce::Component::SafePointer<Screen> screen (Screen::getOpenScreens().getFirst());
        pumpMessages (50);

        mouse.click (centreOnScreen (window->getCloseButton()));
        waitFor ([&] { return content == nullptr; });
        EXPECT_EQ (content, nullptr);
        EXPECT_EQ (screen, nullptr);
        EXPECT_TRUE (SettingsWindow::getOpenWindows().isEmpty());
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0) << "nothing stays on the desktop";
    }
}

TEST_F (SettingsWindows, AContentHidingItselfClosesWindowAndScreen)
{
    juce::Component::SafePointer<juce::Component> content (new Panel());
    juce::Component::SafePointer<SettingsWindow> window (SettingsWindow::open ("Hide", content, nullptr));
    juce::Component::SafePointer<Screen> screen (Screen::getOpenScreens().getFirst());

    content->setVisible (false);
    EXPECT_EQ (window, nullptr);
    EXPECT_EQ (screen, nullptr);
    EXPECT_EQ (content, nullptr);

    // The same on the desktop.
    content = new Panel();
    window = SettingsWindow::open ("Hide", content, nullptr);
    window->moveToDesktop();
    window->moveToDesktop(); // already there: nothing
    EXPECT_TRUE (window->isOnDesktop());
    content->setVisible (false);
    EXPECT_EQ (window, nullptr);
    EXPECT_EQ (content, nullptr);
}

TEST_F (SettingsWindows, AContentThatChangesSizeReCentresItsWindow)
{
    auto* content = new Panel();
    auto* window = SettingsWindow::open ("Grow", content, nullptr);
    auto* screen = Screen::getOpenScreens().getFirst();

    content->setSize (300, 420);
    EXPECT_EQ (window->getBounds().getWidth(), 320);
    EXPECT_EQ (window->getBounds().getHeight(), 460);
    EXPECT_EQ (window->getBounds().getCentre(), screen->getLocalBounds().getCentre());
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (10, 30, 300, 420));
}

TEST_F (SettingsWindows, AScreenGivesAWindowWithoutSizeThreeHundredByFourHundredFifty)
{
    auto* bare = new juce::Component();
    auto* screen = new Screen (bare);
    EXPECT_EQ (bare->getWidth(), 300);
    EXPECT_EQ (bare->getHeight(), 450);
    EXPECT_EQ (bare->getBounds().getCentre(), screen->getLocalBounds().getCentre());

    // Deleting the hosted window takes the screen with it.
    juce::Component::SafePointer<Screen> safeScreen (screen);
    delete bare;
    EXPECT_EQ (safeScreen, nullptr);

    // An empty screen shows nothing.
    auto* empty = new Screen (nullptr);
    EXPECT_FALSE (empty->isOnDesktop());
    delete empty;
}

// Two instances, windows of both open, detached and in a screen; deleting one
// instance deletes its windows only, and the other's keep working (ASan).
TEST_F (SettingsWindows, DeletingAProcessorClosesItsOwnWindowsAndLeavesOthers)
{
    auto first = std::make_unique<TestProcessor> (true);
    TestProcessor second (true);

    auto* firstDetached = SettingsWindow::open ("First detached", new ProcessorPanel (*first), first.get());
    auto* firstInScreen = SettingsWindow::open ("First in screen", new ProcessorPanel (*first), first.get());
    auto* secondDetached = SettingsWindow::open ("Second detached", new ProcessorPanel (second), &second);
    auto* secondInScreen = SettingsWindow::open ("Second in screen", new ProcessorPanel (second), &second);
    firstDetached->moveToDesktop();
    secondDetached->moveToDesktop();
    secondDetached->setTopLeftPosition (20, 20); // beside the screen's window
    pumpMessages (50);

    juce::Component::SafePointer<SettingsWindow> gone[] = { firstDetached, firstInScreen };
    ASSERT_EQ (Screen::getOpenScreens().size(), 2);

    first.reset();
    pumpMessages (50); // the other contents' timers run

    for (auto& w : gone)
        EXPECT_EQ (w, nullptr);
    EXPECT_EQ (SettingsWindow::getOpenWindows(), (juce::Array<SettingsWindow*> { secondDetached, secondInScreen }));
    ASSERT_EQ (Screen::getOpenScreens().size(), 1);
    EXPECT_EQ (Screen::getOpenScreens().getFirst()->getHostedWindow(), secondInScreen);
    EXPECT_TRUE (secondDetached->isOnDesktop());

    // The survivor's windows are used as before.
    EXPECT_EQ (static_cast<ProcessorPanel*> (secondInScreen->getContent())->seen, "Test" + juce::String (second.getParameters().size()));
    mouse.moveTo (titleStripPoint (*secondInScreen));
    mouse.press();
    mouse.release();
    waitFor ([&] { return Screen::getOpenScreens().isEmpty(); });
    EXPECT_TRUE (secondInScreen->isOnDesktop());
    EXPECT_TRUE (Screen::getOpenScreens().isEmpty());
    mouse.click (centreOnScreen (secondDetached->getCloseButton()));
    waitFor ([&] { return SettingsWindow::getOpenWindows().size() == 1; });
    EXPECT_EQ (SettingsWindow::getOpenWindows(), juce::Array<SettingsWindow*> { secondInScreen });
}

// A host destroys its processors on a thread of its own. The windows of the
// processor go first, on the message thread's terms, whether that thread
// hands over its lock or its host already holds it; another instance's stay.
TEST_F (SettingsWindows, AProcessorDeletedOnAnotherThreadClosesItsWindowsFirst)
{
    for (const bool hostHoldsTheLock : { false, true })
    {
        SCOPED_TRACE (hostHoldsTheLock ? "deleted with the message thread held" : "deleted on a plain thread");
        auto doomed = std::make_unique<TestProcessor> (true);
        TestProcessor other (true);

        auto* detached = SettingsWindow::open ("Detached", new ProcessorPanel (*doomed), doomed.get());
        juce::Component::SafePointer<SettingsWindow> gone[] = { detached, SettingsWindow::open ("In a screen", new ProcessorPanel (*doomed), doomed.get()) };
        detached->moveToDesktop();
        auto* kept = SettingsWindow::open ("Kept", new ProcessorPanel (other), &other);
        pumpMessages (30);

        std::atomic<bool> done { false };
        std::thread host ([&]
        {
            if (hostHoldsTheLock)
            {
                const juce::MessageManagerLock held;
                doomed.reset();
            }
            else
            {
                doomed.reset();
            }
            done = true;
        });

        // The message thread goes on with its work (the windows' timers included).
        pumpMessagesUntil ([&] { return done.load(); }, 20000);
        host.join();
        pumpMessages (30);

        for (auto& w : gone)
            EXPECT_EQ (w, nullptr);
        EXPECT_EQ (SettingsWindow::getOpenWindows(), juce::Array<SettingsWindow*> { kept });
        kept->close();
    }
}

TEST_F (SettingsWindows, AScreenOpenedFromAWindowBelongsToThatWindowsProcessor)
{
    TestProcessor processor (true);
    auto* window = SettingsWindow::open ("Owner", new Panel(), &processor);

    juce::Component button;
    window->getContent()->addAndMakeVisible (button);
    EXPECT_EQ (SettingsWindow::findOwnerFor (button), &processor);

    juce::Component loose;
    EXPECT_EQ (SettingsWindow::findOwnerFor (loose), nullptr);
    window->getContent()->removeChildComponent (&button);
}

// Without a compositing manager a dimming layer over the screen is drawn
// opaque, black: the screen then covers only its window. With one it dims
// the whole main display. On a server of the test's own (ctest
// "FocusTestsOnOwnDisplay"), since the stand-in compositor is seen by every
// process on the server.
TEST (ScreenOnOwnDisplay, DimsTheDisplayOnlyWhereACompositorRuns)
{
    if (! hasOwnDisplay())
        GTEST_SKIP() << "runs on a display of its own (ctest FocusTestsOnOwnDisplay)";

    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    for (const bool compositor : { false, true })
    {
        SCOPED_TRACE (compositor ? "with a compositor" : "without a compositor");
        std::unique_ptr<FakeCompositor> manager;
        if (compositor)
        {
            manager = std::make_unique<FakeCompositor>();
            ASSERT_TRUE (manager->isOwner());
        }

        auto* content = new Panel (400, 300);
        auto* window = SettingsWindow::open ("Dimmed", content, nullptr);
        auto* screen = Screen::getOpenScreens().getFirst();
        ASSERT_NE (screen, nullptr);
        EXPECT_EQ (screen->dimsTheDisplay(), compositor);
        EXPECT_EQ (screen->getScreenBounds(), compositor ? area : area.withSizeKeepingCentre (420, 340));
        EXPECT_EQ (window->getScreenBounds(), area.withSizeKeepingCentre (420, 340));

        // The window grows: it stays centred, and a screen without dimming grows with it.
        content->setSize (500, 400);
        EXPECT_EQ (window->getScreenBounds().getCentre(), area.getCentre());
        EXPECT_EQ (window->getScreenBounds().getWidth(), 520);
        EXPECT_EQ (screen->getScreenBounds(), compositor ? area : window->getScreenBounds());

        closeOpenWindows();
    }
}
