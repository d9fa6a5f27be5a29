#pragma once

#include "dsp/FendrilProcessor.h"
#include "editor/FendrilUI.h"
#include "support/DesktopInput.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"
#include "support/HostRecorder.h"

#include <gtest/gtest.h>

#include <memory>

/** The product's processor, prepared at 48 kHz with a playing host transport,
    its panel at 500 x 312 under a fresh default skin, and a recorder of what
    the host hears. */
struct PanelScene
{
    PanelScene()
    {
        processor.setPlayHead (&head);
        processor.prepareToPlay (48000.0, 512);
        processor.addListener (&host);
        panel = std::make_unique<FendrilUI> (processor);
        panel->setSize (500, 312);
        pumpMessages (30);
    }

    ~PanelScene()
    {
        panel.reset();
        processor.removeListener (&host);
    }

    MidiParam& param (int index) { return *processor.getParam (index); }
    BrickWallChart& chart() { return panel->getChart(); }

    ScopedDefaultSkin skin;
    HostHarness::TestPlayHead head;
    FendrilProcessor processor;
    HostRecorder host;
    std::unique_ptr<FendrilUI> panel;
};

/** True when the host heard, for each of the parameters, one gesture that
    began before and ended after every value it reported for it. */
inline bool oneGestureEach (const HostRecorder& host, std::initializer_list<int> indices)
{
    for (auto index : indices)
    {
        const auto n = juce::String (index);
        const auto begin = host.events.indexOf ("begin " + n), end = host.events.indexOf ("end " + n);
        if (begin < 0 || end < begin || host.events.indexOf ("begin " + n, false, begin + 1) >= 0
            || host.events.indexOf ("end " + n, false, end + 1) >= 0)
            return false;

        for (int i = 0; i < host.events.size(); ++i)
            if (host.events[i] == "value " + n && (i < begin || i > end))
                return false;

        if (host.events.indexOf ("value " + n) < 0)
            return false;
    }
    return true;
}

/** The scene's panel in a window on the test display, with real input. */
class PanelMouse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay() || ! input.isAvailable())
            GTEST_SKIP() << "needs the test display";

        openWindow();
    }

    void openWindow()
    {
        window = std::make_unique<TestWindow> (*scene.panel, juce::Point<int> (700, 250)); // clear of the hosted editor window at 0, 0
        pumpMessages (60);
    }

    PanelScene scene;
    DesktopInput input;
    std::unique_ptr<TestWindow> window;
};

/** The same on an X server of the test's own (ctest "FocusTestsOnOwnDisplay"),
    for tests of pop-up menus: an open menu closes as soon as its process loses
    the keyboard focus, which other test processes' new windows take on a
    shared server. */
class PanelMouseOnOwnDisplay : public PanelMouse
{
protected:
    void SetUp() override
    {
        if (! hasOwnDisplay())
            GTEST_SKIP() << "runs on a display of its own (ctest FocusTestsOnOwnDisplay)";

        ASSERT_TRUE (hasDisplay() && input.isAvailable());
        openWindow();
    }
};
