/*
 * Checks what clicks, drags and typing do to presets, quick-launch slots, tempo, the live and
 * enabled switches, menus and windows. A test prepares the processor, opens the window, sends
 * input and then looks at the processor or the widgets. Effects may arrive later through the
 * message loop, so messages are pumped until the expected state appears or the time runs out. A
 * wait inside an ASSERT guards lines that need its result; after a bare wait, the checks that
 * follow report the failure.
 */
#include "editor/EditorScene.h"
#include "editor/CustomMenuItem.h"
#include "editor/PresetMenuItem.h"
#include "editor/SettingsWindow.h"
#include "editor/TopBarScreens.h"

#include <gtest/gtest.h>

#include <vector>

// The top bar driven as a user drives it: real pointer and key events in the
// editor shown in a window on the test display.
namespace
{
    // Walks each open menu window down through its component tree and keeps the preset rows alone,
    // so entries of other kinds do not count. The pointers belong to the menus and are good only
    // while those stay open. Sorting by screen position makes index 0 the topmost row.
    juce::Array<PresetMenuItem*> presetRows()
    {
        juce::Array<PresetMenuItem*> rows;
        for (auto* window : openMenuWindows())
        {
            std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
            {
                if (auto* row = dynamic_cast<PresetMenuItem*> (&c))
                    rows.add (row);
                for (auto* child : c.getChildren())
                    collect (*child);
            };
            collect (*window);
        }
        std::sort (rows.begin(), rows.end(), [] (auto* a, auto* b) { return a->getScreenY() < b->getScreenY(); });
        return rows;
    }

    void snapshotDesktopAbove (juce::Component& editor, const juce::String& name)
    {
        // The editor with the menus over it, composed as the screen shows them.
        auto area = editor.getScreenBounds();
        for (auto* w : openMenuWindows())
            area = area.getUnion (w->getScreenBounds());

        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics g (image);
            // Offsets are taken from the corner of the union: if a menu reaches 20 pixels above
            // the editor, the editor is drawn at y = 20 and the menu at y = 0. The menus are drawn
            // last so that they cover the editor.
            g.drawImageAt (renderComponent (editor), editor.getScreenX() - area.getX(), editor.getScreenY() - area.getY());
            for (auto* w : openMenuWindows())
                g.drawImageAt (renderComponent (*w), w->getScreenX() - area.getX(), w->getScreenY() - area.getY());
        }
        saveSnapshot (image, name);
    }
}

TEST_F (EditorMouse, StepsThroughPresetsAndPicksOneFromThePackMenu)
{
    // Each preset has its own mix, so the name and parameter 1 both tell which one is loaded.
    for (const auto& [name, mix] : { std::pair { "Alpha", 10.0f }, { "Beta", 20.0f }, { "Gamma", 30.0f } })
        scene->savePreset (name, mix);
    scene->processor.meta = juce::ValueTree ("meta");
    scene->openEditor();
    openWindow();

    auto& bar = scene->bar();
    auto& p = scene->processor;

    click (bar.nextButton);
    scene->settle();
    EXPECT_EQ (p.getCurrentPresetName(), "Alpha");
    EXPECT_NEAR (p.getParam (1)->getRealValue(), 10.0f, 0.01f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return bar.presetsComboBox.getShownText() == "Alpha"; }, 20000));

    // Going back from the first preset wraps round to the last.
    click (bar.previousButton);
    scene->settle();
    EXPECT_EQ (p.getCurrentPresetName(), "Gamma");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return bar.presetsComboBox.getShownText() == "Gamma"; }, 20000));
    saveSnapshot (renderComponent (*scene->editor, 2.0f), "editor-preset-loaded");

    // A change of a parameter marks the preset as modified.
    p.getParam (1)->setValueNotifyingHost (0.5f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return bar.presetsComboBox.getShownText() == "*Gamma*"; }, 20000));

    // The menu: one sub-menu for the user's pack, the presets in it.
    click (bar.presetsComboBox);
    ASSERT_TRUE (pumpMessagesUntil ([] { return openMenuWindows().size() == 1; }, 20000));
    pumpMessages (300); // a menu ignores a release in its first 250 ms
    const auto packs = menuEntriesOf (*openMenuWindows().getFirst());
    ASSERT_EQ (packs.size(), 1);
    // Resting on the pack's entry opens its sub-menu without a click. presetRows counts over all
    // menu windows, so three rows mean that it is open.
    input.moveTo (packs.getFirst()->getScreenBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([] { return presetRows().size() == 3; }, 20000));
    pumpMessages (100);

    const auto rows = presetRows();
    EXPECT_EQ (rows[0]->getText(), "Alpha");
    EXPECT_EQ (rows[2]->getText(), "Gamma");
    snapshotDesktopAbove (*scene->editor, "editor-preset-menu-open");

    input.moveTo (rows[1]->getScreenBounds().getCentre().withX (rows[1]->getScreenX() + 5));
    pumpMessages (100);
    input.click (rows[1]->getScreenBounds().getCentre());
    pumpMessagesUntil ([] { return openMenuWindows().isEmpty(); }, 20000);
    scene->settle();
    EXPECT_EQ (p.getCurrentPresetName(), "Beta");
    EXPECT_NEAR (p.getParam (1)->getRealValue(), 20.0f, 0.01f);
}

TEST_F (EditorMouse, QuickLaunchStoresLoadsAndClearsAndKeepsTheSlots)
{
    for (const auto& [name, mix] : { std::pair { "Alpha", 10.0f }, { "Beta", 20.0f } })
        scene->savePreset (name, mix);
    auto& p = scene->processor;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p.settings.hasProperty ("pluginName"); }, 20000));
    p.loadPresetByName ("Beta");
    scene->settle();
    openWindow();

    auto& bar = scene->bar();
    click (bar.favouritesButton);
    ASSERT_TRUE (bar.quickLaunch.isShowing());
    // The quick-launch row adds 38 pixels to the 346 of the editor without it.
    EXPECT_EQ (scene->editor->getHeight(), 384);

    auto& slot = bar.quickLaunch.getSlot (0);
    EXPECT_TRUE (slot.getPresetName().isEmpty());
    // What a click does depends on the slot: an empty one takes the name of the current preset, a
    // filled one loads the preset it names, as the second click on it shows.
    click (slot);
    EXPECT_EQ (slot.getPresetName(), "Beta");

    click (bar.nextButton); // Beta -> Alpha
    scene->settle();
    EXPECT_EQ (p.getCurrentPresetName(), "Alpha");

    input.moveTo (DesktopInput::at (slot, { slot.getWidth() - 30, slot.getHeight() / 2 }));
    saveSnapshot (renderComponent (*scene->editor, 2.0f), "editor-quick-launch");
    click (slot);
    scene->settle();
    EXPECT_EQ (p.getCurrentPresetName(), "Beta") << "a filled slot loads its preset; last asked for "
                                                 << p.getLastRequestedPreset() << ", slot " << slot.getPresetName();

    // The "x" at the right end empties the slot; the slot next to it keeps a name.
    click (bar.quickLaunch.getSlot (1)); // stores "Beta"
    input.click (DesktopInput::at (slot, { slot.getWidth() - 10, slot.getHeight() / 2 }));
    waitFor ([&] { return slot.getPresetName().isEmpty(); });
    EXPECT_TRUE (slot.getPresetName().isEmpty());

    // The window shows the editor, so it goes first. The references bar and slot dangle from here
    // on; what is read next is the processor's own list, which has to hold the slots with no
    // editor left.
    window.reset();
    scene->editor.reset();
    ASSERT_GE (p.favourites.size(), 2);
    // The emptied slot stays in the list as an empty name, so "Beta" keeps index 1 and the size
    // stays at 10.
    EXPECT_EQ (p.favourites[0], "");
    EXPECT_EQ (p.favourites[1], "Beta");
    EXPECT_EQ (p.favourites.size(), 10);
}

TEST_F (EditorMouse, TapTempoAndTypedTempoByMouseAndKeyboard)
{
    openWindow();
    auto& metronome = scene->bar().metronome;
    auto& transport = scene->processor.getSharedData().playHead;

    // The times at which the button reported its clicks, as the widget sees them.
    struct ClickTimes : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { times.push_back (juce::Time::getMillisecondCounterHiRes()); }
        std::vector<double> times;
    } clicks;
    // The listener is a local object. It is removed after the second click and before the ASSERT
    // on the count, which could leave the function early.
    metronome.tapButton.addListener (&clicks);

    click (metronome.tapButton);
    // One tap only leaves the button waiting for a partner; the second completes the pair and ends
    // the waiting.
    EXPECT_TRUE (metronome.isTapPending());
    pumpMessages (400);
    click (metronome.tapButton);
    metronome.tapButton.removeListener (&clicks);
    EXPECT_FALSE (metronome.isTapPending());
    ASSERT_EQ (clicks.times.size(), 2u);
    // The measured gap is used because pumping for 400 ms can take longer: 400 ms gives 150 beats
    // a minute, 450 ms about 133. Gaps over 3000 ms are held at 20, those under 200 ms at 300.
    const auto expected = juce::jlimit (20.0, 300.0, 60000.0 / (clicks.times[1] - clicks.times[0]));
    EXPECT_NEAR (transport.getBpm(), expected, expected * 0.02);

    // The box shows whole numbers: typing the one shown sets it exactly.
    transport.setBpm (97.6f);
    // 97.6 shows as 97, so the fraction is cut off, not rounded.
    waitFor ([&] { return metronome.bpmLabel.getText() == "97"; });
    click (metronome.bpmLabel);
    input.type ("97\n");
    // The box reads "97" before anything is typed, so the text alone would end the wait at once;
    // the exact tempo shows that the entry was taken.
    waitFor ([&] { return transport.getBpm() == 97.0 && metronome.bpmLabel.getText() == "97"; });
    EXPECT_DOUBLE_EQ (transport.getBpm(), 97.0);
    EXPECT_EQ (metronome.bpmLabel.getText(), "97");
    transport.setBpm (120.0f);
}

TEST_F (EditorMouse, TheCornerResizesTheEditorAtItsAspectRatio)
{
    openWindow();
    auto& editor = *scene->editor;
    const auto corner = DesktopInput::at (editor, { editor.getWidth() - 4, editor.getHeight() - 4 });
    // The width leads: 508 + 254 = 762, one and a half times the start. The height has to follow
    // to 762 × 346 / 508 = 519, far more than the 40 pixels dragged downwards.
    input.drag (corner, corner + juce::Point<int> (254, 40));
    waitFor ([&] { return std::abs (editor.getWidth() - 762) <= 3; });

    EXPECT_NEAR (editor.getWidth(), 762, 3);
    EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), 508.0 / 346.0, 0.01);
    // The bar grows through its transform: 762 / 508 gives a factor of 1.5.
    EXPECT_NEAR (scene->bar().getTransform().mat00, editor.getWidth() / 508.0f, 1e-4f);
}

TEST_F (EditorMouse, TheMainMenuOpensTheScreensInWindows)
{
    openWindow();
    auto& bar = scene->bar();

    click (bar.menuButton);
    ASSERT_TRUE (waitFor ([] { return openMenuRows().size() == 4; }));
    pumpMessages (300); // a menu takes no click in its first moments
    snapshotDesktopAbove (*scene->editor, "editor-main-menu-open");
    input.click (openMenuRows()[0]->getScreenBounds().getCentre()); // "My Account"
    waitFor ([] { return openMenuWindows().isEmpty() && SettingsWindow::getOpenWindows().size() == 1; });

    auto windows = SettingsWindow::getOpenWindows();
    ASSERT_EQ (windows.size(), 1);
    EXPECT_EQ (windows[0]->getWindowTitle(), "My Account");
    EXPECT_EQ (windows[0]->getContent()->getBounds().getWidth(), 640);
    EXPECT_EQ (windows[0]->getContent()->getBounds().getHeight(), 422);
    click (windows[0]->getCloseButton());
    EXPECT_TRUE (waitFor ([] { return SettingsWindow::getOpenWindows().isEmpty(); }));

    struct Case { juce::Button* button; juce::String title; int w, h; };
    for (const auto& c : { Case { &bar.saveButton, "Save Preset", 300, 420 },
                           Case { &bar.browseButton, scene->processor.getName() + " Presets", 450, 700 } })
    {
        click (*c.button);
        waitFor ([] { return SettingsWindow::getOpenWindows().size() == 1; });
        // Fetched again in each round, because the earlier list refers to windows that have been
        // closed.
        windows = SettingsWindow::getOpenWindows();
        ASSERT_EQ (windows.size(), 1) << c.title;
        EXPECT_EQ (windows[0]->getWindowTitle(), c.title);
        EXPECT_EQ (windows[0]->getContent()->getWidth(), c.w);
        EXPECT_EQ (windows[0]->getContent()->getHeight(), c.h);
        windows[0]->close();
        // The next round waits for exactly one open window, so this one has to be gone first.
        waitFor ([] { return SettingsWindow::getOpenWindows().isEmpty(); });
    }
}

// The tips of the bar, and of the windows it opens, show under the pointer;
// with the pointer away from every window of the plug-in there is no tooltip
// window (nor its timer and JUCE's polling of the pointer for it).
TEST_F (EditorMouse, TipsShowInTheEditorAndInTheWindowsItOpens)
{
    input.moveTo ({ 2, 2 });
    openWindow();
    auto& bar = scene->bar();
    // Two states matter: the tooltip window exists while the pointer is over one of the plug-in's
    // windows, and is visible only while it shows a tip.
    const auto tipShows = [&bar] { auto* w = bar.tooltips.getWindow(); return w != nullptr && w->isVisible(); };
    pumpMessages (300);
    EXPECT_EQ (bar.tooltips.getWindow(), nullptr);

    input.moveTo (DesktopInput::centreOf (bar.saveButton));
    EXPECT_TRUE (waitFor (tipShows)) << "save button";

    click (bar.browseButton);
    ASSERT_TRUE (waitFor ([] { return SettingsWindow::getOpenWindows().size() == 1; }));
    auto* browser = SettingsWindow::getOpenWindows()[0];
    // A listed window need not be on the screen yet, and its screen bounds are used below.
    ASSERT_TRUE (waitFor ([&] { return browser->isShowing(); }));

    // Entered from outside, the browser's window serves tips as the editor's does.
    input.moveTo ({ 2, 2 });
    // Waiting for the tooltip window to go gives the check after the next move its meaning: one
    // found then was made for the browser and is not left over from the editor.
    EXPECT_TRUE (waitFor ([&bar] { return bar.tooltips.getWindow() == nullptr; }));
    input.moveTo (browser->getScreenBounds().getCentre());
    EXPECT_NE (bar.tooltips.getWindow(), nullptr) << "the browser's window";

    input.moveTo ({ 2, 2 });
    EXPECT_TRUE (waitFor ([&bar] { return bar.tooltips.getWindow() == nullptr; }));
    browser->close();
    waitFor ([] { return SettingsWindow::getOpenWindows().isEmpty(); });
}

// "Live" clicked on and off again with the mouse: "Enabled" is as it was before.
TEST_F (EditorMouse, TurningLiveOffRestoresTheEnabledStateFromBefore)
{
    openWindow();
    auto& p = scene->processor;
    auto& bar = scene->bar();
    auto& enabled = *bar.enabledButton.getMidiParam();

    // Both starting states are tried, since code that simply forced "Enabled" to one value when
    // live ends would pass for that value.
    for (const float before : { 1.0f, 0.0f })
    {
        SCOPED_TRACE ("Enabled " + juce::String (before));
        enabled.setValueNotifyingHost (before);
        pumpMessages (250); // the editor's timer sees the switches as they are

        click (bar.liveButton);
        ASSERT_TRUE (waitFor ([&] { return p.live.getRealValue() != 0.0f; }));
        pumpMessages (250);

        click (bar.liveButton);
        ASSERT_TRUE (waitFor ([&] { return p.live.getRealValue() == 0.0f; }));
        pumpMessages (250); // what the switch's change posted
        EXPECT_EQ (enabled.getValue(), before);
        EXPECT_EQ (p.intPlugEnabled.getRealValue(), before);
    }
}

TEST_F (EditorMouse, InLiveModeAPressAnywhereSwitchesTheEffectOnUntilTheRelease)
{
    openWindow();
    auto& p = scene->processor;
    p.live.setRealValue (1.0f);
    p.setLiveMode (true);
    auto& enabled = *scene->bar().enabledButton.getMidiParam();
    // Off beforehand, so that the press has something to change.
    enabled.setValueNotifyingHost (0.0f);
    pumpMessages (150);
    saveSnapshot (renderComponent (*scene->editor, 2.0f), "editor-live-released");

    auto& slider = *scene->bar().getContent().getChildComponent (0);
    input.moveTo (DesktopInput::centreOf (slider));
    input.press();
    waitFor ([&] { return enabled.getValue() == 1.0f; });
    EXPECT_FLOAT_EQ (enabled.getValue(), 1.0f);
    input.release();
    waitFor ([&] { return enabled.getValue() == 0.0f; });
    EXPECT_FLOAT_EQ (enabled.getValue(), 0.0f);

    p.live.setRealValue (0.0f);
    p.setLiveMode (false);
    // The value starts at 1 because a click in live mode ends with the release setting 0, so a 1
    // afterwards shows that the release was not acted on. Starting from 0 would end at 0 either
    // way and prove nothing.
    enabled.setValueNotifyingHost (1.0f);
    click (slider);
    EXPECT_FLOAT_EQ (enabled.getValue(), 1.0f) << "without live mode a press changes nothing";
}
