#include "editor/ColorShifter.h"
#include "editor/Screen.h"
#include "editor/SettingsWindow.h"
#include "editor/StyleSheet.h"
#include "support/DesktopInput.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

namespace
{
    using P = SkinPalette;

    /** Counts the look-and-feel changes that reach it. */
    struct ReskinCounter : juce::Component
    {
        ReskinCounter() { setSize (400, 300); }
        void lookAndFeelChanged() override { ++count; }
        int count = 0;
    };

    /** A plain desktop window; one that wants the keyboard focus takes it
        itself, else it passes it to the first child that wants it. */
    struct FocusWindow : juce::Component
    {
        FocusWindow (juce::Rectangle<int> bounds, bool wantsFocus)
        {
            setWantsKeyboardFocus (wantsFocus);
            setBounds (bounds);
            addToDesktop (0);
            setVisible (true);
        }
        ~FocusWindow() override { removeFromDesktop(); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    };
}

TEST (ColourEditor, OpensFromTheSeedWithinTheSliderRanges)
{
    ScopedDefaultSkin skin;

    std::unique_ptr<ColorShifter> editor (new ColorShifter (juce::Colour::fromHSV (0.3f, 0.5f, 0.9f, 1.0f)));
    EXPECT_NEAR (editor->hueSlider.getValue(), 0.3, 1.0e-3);
    EXPECT_DOUBLE_EQ (editor->saturationSlider.getValue(), 0.33);
    EXPECT_DOUBLE_EQ (editor->brightnessSlider.getValue(), 0.65);
    EXPECT_FALSE (editor->contrastSlider.isVisible());
    EXPECT_NEAR (editor->brightnessSlider.valueToProportionOfLength (0.25), 0.5, 1.0e-6) << "0.25 in the middle";

    editor.reset (new ColorShifter (juce::Colour::fromHSV (0.3f, 0.1f, 0.5f, 1.0f)));
    EXPECT_NEAR (editor->saturationSlider.getValue(), 0.1, 0.01);
    EXPECT_NEAR (editor->brightnessSlider.getValue(), 0.5, 0.01);

    editor.reset (new ColorShifter (juce::Colour::fromHSV (0.3f, 0.5f, 0.02f, 1.0f)));
    EXPECT_DOUBLE_EQ (editor->brightnessSlider.getValue(), 0.05);

    // The contrast is the panel colour's saturation over the background's, never below 0.
    const auto& p = skin->getPalette();
    const auto expected = juce::jlimit (0.0f, 0.25f, p[P::raisedColourId].getSaturation() - p[P::backgroundColourId].getSaturation());
    EXPECT_NEAR (editor->contrastSlider.getValue(), expected, 1.0e-6);

    // Layout at 150 by 150: three sliders 142 by 47 at y = 4, 51, 98.
    editor->setSize (150, 150);
    EXPECT_EQ (editor->hueSlider.getBounds(), juce::Rectangle<int> (4, 4, 142, 47));
    EXPECT_EQ (editor->saturationSlider.getBounds(), juce::Rectangle<int> (4, 51, 142, 47));
    EXPECT_EQ (editor->brightnessSlider.getBounds(), juce::Rectangle<int> (4, 98, 142, 47));
    saveSnapshot (renderComponent (*editor), "colour-editor");
}

TEST (ColourEditor, MovingTheHueAppliesAFullySaturatedSeedAndReskinsEveryOpenWindow)
{
    const DesktopInput displayHeld; // the windows go on the shared test display
    const juce::SharedResourcePointer<MySharedData> shared; // the windows' shared data installs a skin of its own first
    ScopedDefaultSkin skin;
    const auto before = skin->getPalette()[P::backgroundColourId];

    auto* inScreen = new ReskinCounter();
    auto* detachedContent = new ReskinCounter();
    SettingsWindow::open ("In a screen", inScreen, nullptr);
    auto* detached = SettingsWindow::open ("Detached", detachedContent, nullptr);
    if (hasDisplay())
        detached->moveToDesktop();

    juce::Component editorTree;
    auto* editor = new ColorShifter (juce::Colour::fromHSV (0.6f, 0.2f, 0.3f, 1.0f));
    editorTree.addAndMakeVisible (editor);
    ReskinCounter sibling;
    editorTree.addAndMakeVisible (sibling);

    // Opening and changing nothing leaves the colours as they were.
    EXPECT_EQ (hex (skin->getPalette()[P::backgroundColourId]), hex (before));

    const auto saturation = editor->saturationSlider.getValue();
    const auto brightness = editor->brightnessSlider.getValue();
    editor->hueSlider.setValue (0.1, juce::sendNotificationSync);

    EXPECT_NEAR (skin->getSeedColour().getHue(), 0.1f, 0.01f);
    EXPECT_FLOAT_EQ (skin->getSeedColour().getSaturation(), 1.0f);
    EXPECT_NEAR (skin->getSeedColour().getBrightness(), (float) brightness, 0.01f);
    EXPECT_NEAR (skin->getSaturation(), (float) saturation, 1.0e-6f);
    EXPECT_NE (hex (skin->getPalette()[P::backgroundColourId]), hex (before));

    EXPECT_EQ (sibling.count, 1) << "the editor's own tree";
    if (hasDisplay())
    {
        EXPECT_EQ (inScreen->count, 1) << "a window in a screen";
        EXPECT_EQ (detachedContent->count, 1) << "a window on the desktop";
    }

    editorTree.removeChildComponent (editor);
    delete editor;
    for (auto* w : SettingsWindow::getOpenWindows())
        w->close();
}

// The keyboard focus is one per X server: this runs on a server of its own
// (ctest "FocusTestsOnOwnDisplay"), never beside other test processes.
TEST (ColourEditorOnOwnDisplay, StaysOpenWhileTheFocusIsInsideAndClosesWhenItLeaves)
{
    if (! hasOwnDisplay())
        GTEST_SKIP() << "runs on a display of its own (ctest FocusTestsOnOwnDisplay)";

    DesktopInput mouse;
    ASSERT_TRUE (hasDisplay() && mouse.isAvailable());

    ScopedDefaultSkin skin;
    FocusWindow layout ({ 100, 100, 500, 300 }, false), elsewhere ({ 700, 100, 200, 200 }, true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return layout.isShowing() && elsewhere.isShowing() && layout.getPeer() != nullptr; }, 20000));
    mouse.moveTo (layout.getScreenBounds().getCentre());
    pumpMessages (300); // the server's mapping and focus events of the new windows arrive first

    // It opens with the focus, as its opener gives it: wait until the X server
    // has given the focus to its window too (events travel through the server).
    juce::Component::SafePointer<ColorShifter> editor (new ColorShifter (skin->getPalette()[P::themeColourId]));
    layout.addAndMakeVisible (editor.getComponent());
    editor->setBounds (500 / 2 - 75, 0, 150, 150);
    ASSERT_TRUE (pumpMessagesUntil ([&]
    {
        if (editor == nullptr)
            return false;
        if (! editor->hasKeyboardFocus (true) || ! layout.getPeer()->isFocused())
            editor->grabKeyboardFocus();
        return editor->hasKeyboardFocus (true) && layout.getPeer()->isFocused();
    }, 20000));

    // A click into a slider keeps the focus inside: the checks leave it open.
    mouse.click (editor->saturationSlider.getScreenBounds().getCentre());
    pumpMessages (3 * ColorShifter::checkFocusMs);
    ASSERT_NE (editor, nullptr) << "closed with the focus inside";
    EXPECT_TRUE (editor->hasKeyboardFocus (true));
    saveSnapshot (renderComponent (layout), "colour-editor-open");

    // A click into another window takes the focus away: closed within a check.
    mouse.click (elsewhere.getScreenBounds().getCentre());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return editor == nullptr; }, 2 * ColorShifter::checkFocusMs + 500));
    EXPECT_EQ (layout.getNumChildComponents(), 0);
}

// JUCE moves the keyboard focus behind the panel's back: a window that loses
// the X focus (a host takes it back to its own window at any moment) forgets
// its focused component, and one that gets it back hands it to the component
// that had it before, telling the panel nothing. Neither closes the panel;
// Escape in its window still does, wherever the focus is in it. Another
// component taking the focus from the panel closes it.
TEST (ColourEditorOnOwnDisplay, ClosesWhenAnotherComponentTakesTheFocusNotWhenItsWindowLosesOrRegainsIt)
{
    if (! hasOwnDisplay())
        GTEST_SKIP() << "runs on a display of its own (ctest FocusTestsOnOwnDisplay)";

    DesktopInput keys;
    ASSERT_TRUE (hasDisplay() && keys.isAvailable());
    ScopedDefaultSkin skin;

    using Step = std::function<void (juce::ComponentPeer&, juce::Component& other)>;
    const Step nothing = [] (juce::ComponentPeer&, juce::Component&) {};
    struct Case { const char* what; Step beforeOpening, afterFocus; bool staysOpen; };
    const Case cases[] = {
        { "the window loses the focus", nothing,
          [] (juce::ComponentPeer& peer, juce::Component&) { peer.handleFocusLoss(); }, true },
        { "the window gets it back for the component before",
          [] (juce::ComponentPeer& peer, juce::Component& other) { other.grabKeyboardFocus(); peer.handleFocusLoss(); },
          [] (juce::ComponentPeer& peer, juce::Component&) { peer.handleFocusGain(); }, true },
        { "another component takes it", nothing,
          [] (juce::ComponentPeer&, juce::Component& other) { other.grabKeyboardFocus(); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FocusWindow layout ({ 100, 100, 500, 300 }, false);
        juce::Component other;
        other.setWantsKeyboardFocus (true);
        other.setBounds (0, 0, 50, 50);
        layout.addAndMakeVisible (other);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return layout.isShowing() && layout.getPeer() != nullptr; }, 20000));
        keys.moveTo (layout.getScreenBounds().getCentre());
        ASSERT_TRUE (pumpMessagesUntil ([&]
        {
            if (! layout.getPeer()->isFocused())
                layout.getPeer()->grabFocus();
            return layout.getPeer()->isFocused();
        }, 20000));
        pumpMessages (300); // the server's focus events for the window arrive first
        auto& peer = *layout.getPeer();
        c.beforeOpening (peer, other);

        juce::Component::SafePointer<ColorShifter> panel (new ColorShifter (skin->getPalette()[P::themeColourId]));
        layout.addAndMakeVisible (panel.getComponent());
        panel->setBounds (500 / 2 - 75, 0, 150, 150);
        panel->grabKeyboardFocus();
        ASSERT_TRUE (panel->hasKeyboardFocus (true));
        pumpMessages (2 * ColorShifter::checkFocusMs);

        c.afterFocus (peer, other);
        pumpMessages (3 * ColorShifter::checkFocusMs);
        ASSERT_EQ (panel != nullptr, c.staysOpen);
        if (! c.staysOpen)
            continue;

        keys.type ("\x1b");
        EXPECT_TRUE (pumpMessagesUntil ([&] { return panel == nullptr; }, 2 * ColorShifter::checkFocusMs + 500))
            << "Escape closes it";
    }
}
