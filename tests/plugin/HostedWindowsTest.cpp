#include "dsp/FendrilProcessor.h"
#include "editor/AP_Layout.h"
#include "editor/AutomationControl.h"
#include "editor/ColorShifter.h"
#include "editor/SettingsWindow.h"
#include "support/DesktopInput.h"
#include "support/GuiTestSupport.h"
#include "support/HostSession.h"

#include <gtest/gtest.h>

#include <optional>

// The plug-in's windows as a Linux VST3 host meets them: the editor in a
// top-level window of the host, driven with real input, closed, and the
// plug-in released on the host's thread, which is then no longer the
// plug-in's message thread. Each runs on an X server of its own (ctest
// "HostedWindowsOnOwnDisplay"): positions on the screen are known there, and
// no other process's window covers the host's.
namespace
{
    using Windows = juce::Array<juce::Rectangle<int>>;

    constexpr int mainMenuRows = 4, menuBorder = 2, menuSettleMs = 400, lastRowFromBottom = 8;
    constexpr int settleCheckMs = 100, settledChecks = 3, clickAttempts = 3, clickAnswerMs = 5000, pointerRestMs = 150;
    enum MainMenuRow { accountRow, coloursRow, automationRow, updatesRow };

    /** Drives the hosted editor; every step waits for the windows it makes. */
    struct HostedEditor
    {
        HostSession& host;
        DesktopInput& input;
        juce::Rectangle<int> lastMenu; ///< where the last menu chosen from showed

        /** A click at a person's pace: the host's process handles its events on
            its own time, and a pop-up menu looks at the pointer on a timer. */
        void click (juce::Point<int> at, int button = 1)
        {
            input.moveTo (at);
            juce::Thread::sleep (pointerRestMs);
            input.press (button);
            juce::Thread::sleep (pointerRestMs);
            input.release (button);
        }

        juce::Point<int> inEditor (int x, int y) const { return host.editorBounds().getPosition() + juce::Point<int> (x, y); }

        /** Waits for a window of the host that is not in `before` and returns
            it once the host's windows have stayed as they are for a while (a
            window may still move or grow just after it shows, and a menu may
            open a submenu under the pointer). Of several new windows, the one
            nearest to `near`; without it, the newest. */
        juce::Rectangle<int> newWindowAfter (const Windows& before, int timeoutMs = 20000,
                                             std::optional<juce::Point<int>> near = {}) const
        {
            Windows now;
            if (! host.waitForWindows ([&] (const Windows& w) { now = w; return w.size() > before.size(); }, timeoutMs))
                return {};

            for (int still = 0; still < settledChecks;)
            {
                juce::Thread::sleep (settleCheckMs);
                const auto latest = host.otherWindows();
                still = latest == now ? still + 1 : 0;
                now = latest;
            }

            juce::Rectangle<int> chosen;
            for (const auto& w : now)
                if (! before.contains (w)
                    && (chosen.isEmpty() || ! near.has_value()
                        || w.getConstrainedPoint (*near).getDistanceFrom (*near) < chosen.getConstrainedPoint (*near).getDistanceFrom (*near)))
                    chosen = w;
            return chosen;
        }

        /** Clicks at a point until a new window shows (a press on a window
            that has only just shown can go unanswered); returns the window. */
        juce::Rectangle<int> clickForNewWindow (juce::Point<int> at, int button)
        {
            const auto before = host.otherWindows();
            for (int attempt = 0; attempt < clickAttempts; ++attempt)
            {
                click (at, button);
                if (const auto shown = newWindowAfter (before, clickAnswerMs, at); ! shown.isEmpty())
                    return shown;
            }
            return {};
        }

        /** Opens a pop-up menu with a click at `opener` and clicks the point
            that `choose` picks in the menu's area (inside its border). */
        bool chooseFromMenu (juce::Point<int> opener, int button, const std::function<juce::Point<int> (juce::Rectangle<int>)>& choose)
        {
            const auto menu = clickForNewWindow (opener, button);
            if (menu.isEmpty())
                return false;
            lastMenu = menu;

            // A menu takes no click in its first moments, and a busy host can
            // miss a row's click: it is clicked again while the menu stays.
            juce::Thread::sleep (menuSettleMs);
            for (int attempt = 0; attempt < clickAttempts; ++attempt)
            {
                click (choose (menu.reduced (menuBorder)));
                if (host.waitForWindows ([&] (const Windows& w) { return ! w.contains (menu); }, clickAnswerMs))
                    return true;
            }
            return false;
        }

        /** The same for a menu of `rows` rows of equal height. */
        bool chooseFromMenu (juce::Point<int> opener, int button, int row, int rows)
        {
            return chooseFromMenu (opener, button, [row, rows] (juce::Rectangle<int> inner)
            {
                return juce::Point<int> (inner.getCentreX(), inner.getY() + (int) ((float) inner.getHeight() * ((float) row + 0.5f) / (float) rows));
            });
        }

        /** Opens a row of the main menu; returns the new window, if it made one. */
        juce::Rectangle<int> openFromMainMenu (int row)
        {
            const auto before = host.otherWindows();
            const auto w = host.editorBounds().getWidth();
            const auto menuButton = inEditor (w - AP_Layout::margin - AP_Layout::rowHeight / 2, AP_Layout::barY + AP_Layout::rowHeight / 2);
            if (! chooseFromMenu (menuButton, 1, row, mainMenuRows))
                return {};
            return row == coloursRow ? juce::Rectangle<int>() : newWindowAfter (before);
        }

        /** A window of the given size centred where `shown` is: moves it onto
            the desktop with its desktop button, so the editor can be reached. */
        void moveToDesktop (juce::Rectangle<int> shown, int width, int height)
        {
            const auto window = shown.withSizeKeepingCentre (width, height);
            SettingsWindow probe ({}, nullptr, nullptr);
            probe.setSize (width, height);
            const auto before = host.otherWindows();
            click (window.getPosition() + probe.getDesktopButton().getBounds().getCentre());
            host.waitForWindows ([&] (const Windows& w) { return w != before; }, clickAnswerMs);
        }
    };

    /** The parameter menu of the automation screen: the row of the parameter with the given name. */
    std::pair<int, int> automationMenuRow (const juce::String& name)
    {
        FendrilProcessor p;
        int rows = 0, found = -1;
        juce::String lastGroup;
        for (int i = 0; i < p.getParameters().size(); ++i)
        {
            auto* param = p.getParamOrNull (i);
            if (param == nullptr)
                continue;
            if (const auto group = p.getGroupName (i); group.isNotEmpty() && group != lastGroup)
            {
                lastGroup = group;
                ++rows;
            }
            if (param->getName (10) == name)
                found = rows;
            ++rows;
        }
        return { found, rows };
    }

    /** No memory fault and no JUCE assertion, from the start to the module's unloading. */
    bool printedNoFault (const juce::String& output)
    {
        return ! output.contains ("JUCE Assertion failure")
            && output.contains ("released") && ! output.contains ("AddressSanitizer")
            && ! output.contains ("runtime error") && output.contains ("(exit code 0)");
    }

    /** The host with its editor shown, on a display of the test's own, and real input. */
    class HostedWindows : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! hasOwnDisplay())
                GTEST_SKIP() << "runs on a display of its own (ctest HostedWindowsOnOwnDisplay)";

            ASSERT_TRUE (HostSession::switchOpenGLOff());
            host = std::make_unique<HostSession>();
            ASSERT_TRUE (host->hasEditor()) << host->quit();
            ASSERT_TRUE (input.isAvailable());
            editor.emplace (HostedEditor { *host, input });
        }

        /** Closes the editor, releases the plug-in and lets the host quit: nothing printed a fault. */
        void releaseAndQuit()
        {
            ASSERT_TRUE (host->closeEditorAndRelease()) << host->output();
            const auto output = host->quit();
            EXPECT_TRUE (printedNoFault (output)) << output;
        }

        std::unique_ptr<HostSession> host;
        DesktopInput input;
        std::optional<HostedEditor> editor;
    };
}

TEST_F (HostedWindows, ReleasingThePluginWithItsWindowsOpenClosesThemFirst)
{
    // "Automation", with "Res" chosen from its parameter menu and so selected.
    const auto automation = editor->openFromMainMenu (automationRow);
    ASSERT_FALSE (automation.isEmpty()) << host->output();
    {
        ScopedDefaultSkin skin;
        AutomationControl layout;
        const auto window = automation.withSizeKeepingCentre (layout.getWidth() + 2 * SettingsWindow::border,
                                                              layout.getHeight() + SettingsWindow::titleHeight + SettingsWindow::border);
        const auto add = layout.getLocalArea (&layout.list.getAddButton(), layout.list.getAddButton().getLocalBounds()).getCentre();
        const auto [row, rows] = automationMenuRow ("Res");
        ASSERT_GE (row, 0);
        ASSERT_TRUE (editor->chooseFromMenu (window.getPosition() + juce::Point<int> (SettingsWindow::border, SettingsWindow::titleHeight) + add,
                                             1, row, rows)) << host->output();
        editor->moveToDesktop (automation, window.getWidth(), window.getHeight());
    }

    // The parameter editor of "Res", from the last row of the slider's menu.
    {
        const auto before = host->otherWindows();
        const auto resSlider = editor->inEditor (AP_Layout::margin + 7, AP_Layout::contentTopWithoutFavourites + 100);
        ASSERT_TRUE (editor->chooseFromMenu (resSlider, 3, [] (juce::Rectangle<int> inner)
        {
            return juce::Point<int> (inner.getCentreX(), inner.getBottom() - lastRowFromBottom);
        })) << host->output();
        const auto parameterEditor = editor->newWindowAfter (before);
        ASSERT_FALSE (parameterEditor.isEmpty()) << host->output();
        editor->moveToDesktop (parameterEditor, 440, 440);
    }

    // "My Account", then the colour editor, then "Get Updates", left in its overlay.
    const auto account = editor->openFromMainMenu (accountRow);
    ASSERT_FALSE (account.isEmpty()) << host->output();
    editor->moveToDesktop (account, 660, 462);
    editor->openFromMainMenu (coloursRow);
    ASSERT_FALSE (editor->openFromMainMenu (updatesRow).isEmpty()) << host->output();
    EXPECT_GE (host->otherWindows().size(), 4);

    // The editor goes, then the plug-in: its windows are gone by the time it is released.
    ASSERT_TRUE (host->closeEditorAndRelease()) << host->output();
    EXPECT_TRUE (host->waitForWindows ([] (const Windows& w) { return w.isEmpty(); }, 1000))
        << host->otherWindows().size() << " windows outlived the plug-in";

    const auto output = host->quit();
    EXPECT_TRUE (printedNoFault (output)) << output;
}

namespace
{
    constexpr int colourPanelSize = 150, pointerAway = 100;
    constexpr juce::uint32 closeAnswerMs = 10000;

    /** The colour panel's place at the top of the hosted editor, and whether
        it shows there: the share of the place that differs from the editor
        without it. */
    struct ColourPanelPlace
    {
        explicit ColourPanelPlace (HostSession& h)
            : host (h),
              area (juce::Rectangle<int> (h.editorBounds().getWidth() / 2 - colourPanelSize / 2, 0, colourPanelSize, colourPanelSize)
                    + h.editorBounds().getPosition()),
              without (paintedPlace())
        {
        }

        /** The place once the editor has painted it: the window shows black
            until then, and a busy host paints it late. */
        juce::Image paintedPlace() const
        {
            auto image = HostSession::capture (area);
            for (const auto end = juce::Time::getMillisecondCounter() + closeAnswerMs; juce::Time::getMillisecondCounter() < end;)
            {
                juce::Thread::sleep (ColorShifter::checkFocusMs);
                const auto next = HostSession::capture (area);
                if (differingShare (next, image) == 0.0f && differingShare (next, blackPlace()) > 0.1f)
                    break;
                image = next;
            }
            return image;
        }

        juce::Image blackPlace() const
        {
            juce::Image black (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
            black.clear (black.getBounds(), juce::Colours::black);
            return black;
        }

        static float differingShare (const juce::Image& a, const juce::Image& b)
        {
            int changed = 0;
            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                    changed += coloursNear (a.getPixelAt (x, y), b.getPixelAt (x, y), 24) ? 0 : 1;
            return (float) changed / (float) (a.getWidth() * a.getHeight());
        }

        float changedShare() const { return differingShare (HostSession::capture (area), without); }

        /** Whether the panel's hue strip shows under its hue slider: most
            points along it have the hue of their place in the spectrum, whatever
            the skin's colours are. */
        bool showsSpectrum() const
        {
            constexpr int stripY = 39, firstX = 20, lastX = 130, step = 10;
            const auto image = HostSession::capture (area);
            int points = 0, matching = 0;
            for (int x = firstX; x <= lastX; x += step, ++points)
            {
                const auto c = image.getPixelAt (x, stripY);
                const auto expected = (float) x / (float) colourPanelSize;
                const auto apart = std::abs (c.getHue() - expected);
                matching += c.getSaturation() > 0.5f && juce::jmin (apart, 1.0f - apart) < 0.08f ? 1 : 0;
            }
            return matching * 3 > points * 2;
        }

        /** Waits until the hue strip shows (true) or has gone (false). */
        bool waitForSpectrum (bool shows) const
        {
            for (const auto end = juce::Time::getMillisecondCounter() + closeAnswerMs; juce::Time::getMillisecondCounter() < end;)
            {
                if (showsSpectrum() == shows)
                    return true;
                juce::Thread::sleep (ColorShifter::checkFocusMs);
            }
            return false;
        }

        bool shown() const { return changedShare() > 0.5f; }

        /** Waits until the panel has gone, however slowly the host answers. */
        bool closes() const { return showsAgain (area, without, closeAnswerMs); }

        /** Waits until a part of the screen shows what it showed before. */
        static bool showsAgain (juce::Rectangle<int> part, const juce::Image& before, juce::uint32 timeoutMs)
        {
            for (const auto end = juce::Time::getMillisecondCounter() + timeoutMs; juce::Time::getMillisecondCounter() < end;)
            {
                if (differingShare (HostSession::capture (part), before) < 0.1f)
                    return true;
                juce::Thread::sleep (ColorShifter::checkFocusMs);
            }
            return false;
        }

        HostSession& host;
        const juce::Rectangle<int> area;
        const juce::Image without;
    };

    /** Opens the colour panel from the main menu: it is still there after ten checks of the focus. */
    void expectPanelStaysOpen (HostedEditor& editor, const ColourPanelPlace& place, const char* snapshot)
    {
        editor.openFromMainMenu (coloursRow);
        juce::Thread::sleep (10 * ColorShifter::checkFocusMs);
        saveSnapshot (HostSession::capture (place.host.editorBounds()), snapshot);
        EXPECT_TRUE (place.shown()) << "the panel covers its place a second after it opened";
    }
}

// The colour editor from the real main menu of the hosted editor stays open
// whether or not it won the keyboard focus, until a press elsewhere closes it.
TEST_F (HostedWindows, TheColourEditorFromTheMainMenuStaysOpenUntilAPressElsewhere)
{
    const ColourPanelPlace place (*host);
    expectPanelStaysOpen (*editor, place, "hosted-colour-editor");

    // A press on the chart beside it (the right button moves nothing there).
    // The pointer then leaves the editor: the chart lights up under it.
    const auto bounds = host->editorBounds();
    const auto awayFromTheEditor = bounds.getBottomRight() + juce::Point<int> (pointerAway, pointerAway);
    editor->click (editor->inEditor (AP_Layout::margin + 40, bounds.getHeight() - 60), 3);
    input.moveTo (awayFromTheEditor);
    EXPECT_TRUE (place.closes()) << "closed by the press elsewhere";

    releaseAndQuit();
}

// The colour panel stays open while the user moves over it and drags its
// sliders: the focus events a move or a press in the editor's window brings
// do not close it. Escape closes it.
TEST_F (HostedWindows, TheColourEditorStaysOpenUnderThePointerAndItsSlidersAndEscapeClosesIt)
{
    constexpr int saturationRowY = 74, dragSteps = 6, dragStep = 8;
    const ColourPanelPlace place (*host);
    editor->openFromMainMenu (coloursRow);
    const auto opened = place.waitForSpectrum (true);
    saveSnapshot (HostSession::capture (host->editorBounds()), "hosted-colour-editor-opened");
    ASSERT_TRUE (opened) << host->output();

    const auto panel = place.area;
    for (const auto& p : { panel.getCentre(), panel.getTopLeft() + juce::Point<int> (20, 20), panel.getBottomRight() - juce::Point<int> (20, 20) })
    {
        input.moveTo (p);
        juce::Thread::sleep (2 * ColorShifter::checkFocusMs);
    }
    EXPECT_TRUE (place.showsSpectrum()) << "open while the pointer moves over it";

    // A press into the saturation slider and a drag along it, at a person's pace.
    const auto from = panel.getPosition() + juce::Point<int> (panel.getWidth() / 2, saturationRowY);
    input.moveTo (from);
    juce::Thread::sleep (pointerRestMs);
    input.press();
    for (int i = 1; i <= dragSteps; ++i)
    {
        juce::Thread::sleep (pointerRestMs);
        input.moveTo (from + juce::Point<int> (i * dragStep, 0));
    }
    input.release();
    juce::Thread::sleep (3 * ColorShifter::checkFocusMs);
    saveSnapshot (HostSession::capture (host->editorBounds()), "hosted-colour-editor-dragged");
    EXPECT_TRUE (place.showsSpectrum()) << "open after a press into it and a drag";

    input.type ("\x1b");
    EXPECT_TRUE (place.waitForSpectrum (false)) << "Escape closes it";

    releaseAndQuit();
}

// The main menu's strip leaves the screen once an item is chosen: the editor
// shows again where it was, though the pointer stays where it chose.
TEST_F (HostedWindows, AChosenMainMenuLeavesNothingBehind)
{
    constexpr juce::uint32 repaintMs = 2000;
    const ColourPanelPlace place (*host);
    const auto editorBefore = HostSession::capture (host->editorBounds());

    editor->openFromMainMenu (coloursRow);
    const auto strip = editor->lastMenu.getIntersection (host->editorBounds());
    ASSERT_FALSE (strip.isEmpty());
    const auto stripBefore = editorBefore.getClippedImage (strip - host->editorBounds().getPosition());
    const auto gone = ColourPanelPlace::showsAgain (strip, stripBefore, repaintMs);
    saveSnapshot (HostSession::capture (host->editorBounds()), "hosted-editor-after-a-menu-choice");
    EXPECT_TRUE (gone) << "the menu's strip is still on the screen";

    releaseAndQuit();
}

// A user closes and opens the editor again while the plug-in's windows stay
// open, opens more from the new editor, and then the plug-in is removed:
// nothing asserts from the first opening to the module's unloading.
TEST_F (HostedWindows, ReopeningTheEditorWithItsWindowsOpenAssertsNothing)
{
    const auto automation = editor->openFromMainMenu (automationRow);
    ASSERT_FALSE (automation.isEmpty()) << host->output();

    for (const auto row : { updatesRow, accountRow })
    {
        ASSERT_TRUE (host->reopenEditor()) << host->output();
        const auto before = host->otherWindows().size();
        EXPECT_FALSE (editor->openFromMainMenu (row).isEmpty()) << host->output();
        EXPECT_GT (host->otherWindows().size(), before);
    }

    releaseAndQuit();
}

// A validator releases the plug-in on a thread that is not the message thread,
// just after an editor was opened and closed: nothing asserts then or at the
// module's shutdown.
TEST_F (HostedWindows, ReleasingRightAfterTheEditorClosedAssertsNothing)
{
    releaseAndQuit();
}

