/*
 * These tests drive the slider from three sides: its context menu, its typed-value field and real
 * mouse input on a test display. A menu id, a text or a drag goes into the slider, the slider
 * changes its parameter, and the processor passes that on to a recorder standing in for the host.
 * The parameter is read back directly, but what the host heard arrives later, so tests wait for it
 * before they look at the recorder. They clear the recorder before the action they check, or
 * earlier events would count too.
 */
#include "dsp/FendrilProcessor.h"
#include "editor/BV_Slider.h"
#include "editor/CustomMenuItem.h"
#include "editor/QuantisationMenus.h"
#include "support/DesktopInput.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"
#include "support/HostRecorder.h"
#include "support/WaitUntilIdle.h"
#include "support/MessageLoopWaits.h"

#include <gtest/gtest.h>

namespace
{
    // Positions in the processor's parameter list. The recorder's events carry the same numbers,
    // so "begin 2" is a gesture on Freq and "end 3" one on Res.
    constexpr int freqIndex = 2, resIndex = 3;

    juce::StringArray topLevelItems (const juce::PopupMenu& menu)
    {
        juce::StringArray items;
        // The iterator is used without its recursive option, so the rows of submenus are left out
        // and the expected lists name the top level only.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.add (it.getItem().text);
        return items;
    }

    /** The product's processor with a panel of its "Freq" as a bar and "Res"
        as a column and as a knob, and a recorder of what the host hears. */
    struct SliderPanel : juce::Component
    {
        SliderPanel()
        {
            processor.addListener (&host);
            for (auto* s : { &bar, &column, &knob })
                addAndMakeVisible (s);
            // The sliders are built alike, so only these bounds make a bar, a column or a knob of
            // them. The mouse tests count on the sizes: on a bar 200 wide, x = 150 stands for
            // 0.75.
            bar.setBounds (10, 10, 200, 30);
            column.setBounds (230, 10, 30, 120);
            knob.setBounds (280, 10, 100, 100);
            setSize (400, 150);
        }

        // This body runs before the members are destroyed, and the recorder goes before the
        // processor, so the listener has to be taken off here while both still exist.
        ~SliderPanel() override { processor.removeListener (&host); }

        MidiParam& freq() { return *processor.getParam (freqIndex); }
        MidiParam& res() { return *processor.getParam (resIndex); }

        // Members are built in this order and destroyed in reverse: the skin is there before any
        // slider is, and the sliders go before the processor that owns their parameters.
        ScopedDefaultSkin skin;
        FendrilProcessor processor;
        HostRecorder host;
        BV_Slider bar { processor.getParam (freqIndex) }, column { processor.getParam (resIndex) },
                  knob { processor.getParam (resIndex) };
    };

    void waitForHost() { waitUntilHostHeardAll(); }
}

/** The slider panel in a window on the test display, with real input. */
class BV_SliderMouse : public ::testing::Test
{
protected:
    // The panel is a member and so is built even where the test is skipped; only the window needs
    // a display. A skip or a failed assertion here keeps the test body from running.
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs a display";

        ASSERT_TRUE (input.isAvailable());
        window = std::make_unique<TestWindow> (panel);
        // Loading and the events it causes have to be over first, or they would land among those
        // of a test's own gesture.
        pumpMessagesUntil ([this] { return ! panel.processor.isLoading(); }, 20000);
        waitForHost();
    }

    SliderPanel panel;
    DesktopInput input;
    // Declared last so that the window is destroyed before the panel it shows.
    std::unique_ptr<TestWindow> window;
};

TEST (BV_Slider, MenuOffersLearnQuantisationBaseKeyAndInversion)
{
    ScopedDefaultSkin skin;
    MidiParam plain ("Gain", juce::NormalisableRange<float> (0.0f, 1.0f));
    BV_Slider slider (&plain);
    EXPECT_EQ (topLevelItems (slider.createContextMenu()).joinIntoString ("|"), "Midi Learn|Invert|Edit Range and Mappings...");

    // With both kinds of quantisation the rows name which is which, and the pitch range brings the
    // Base Key row. With a beat range alone, further down, one row called "Quantization" is enough
    // and there is no base key.
    MidiParam both ("Tune", juce::NormalisableRange<float> (0.0f, 1.0f));
    both.setRangeForMode (ParameterValueObject::beatMode, { 1.0f / 64.0f, 4.0f });
    both.setRangeForMode (ParameterValueObject::pitchMode, { -24.0f, 24.0f });
    BV_Slider tune (&both);
    EXPECT_EQ (topLevelItems (tune.createContextMenu()).joinIntoString ("|"),
               "Midi Learn|Beat Quantization|Pitch Quantization|Base Key|Invert|Edit Range and Mappings...");

    MidiParam beatOnly ("Rate", juce::NormalisableRange<float> (0.0f, 1.0f));
    beatOnly.setRangeForMode (ParameterValueObject::beatMode, { 1.0f / 64.0f, 4.0f });
    BV_Slider rate (&beatOnly);
    EXPECT_EQ (topLevelItems (rate.createContextMenu()).joinIntoString ("|"), "Midi Learn|Quantization|Invert|Edit Range and Mappings...");

    // The name is compared as a whole and without regard to case: "crossFADE" gets the special
    // wording, while "Crossfader", which only begins the same way, keeps the plain one. The string
    // array also compares whole entries, so the special row could not pass for "Invert".
    slider.setSliderName ("crossFADE");
    EXPECT_TRUE (topLevelItems (slider.createContextMenu()).contains ("Hamster Style (inverted)"));
    slider.setSliderName ("Crossfader");
    EXPECT_TRUE (topLevelItems (slider.createContextMenu()).contains ("Invert"));
}

// The "Invert" row draws its state: a row with a tick look for an inverted
// parameter, the plain row otherwise (JUCE draws a plain item's icon in
// place of its tick).
TEST (BV_Slider, TheInvertRowShowsWhetherTheParameterIsInverted)
{
    ScopedDefaultSkin skin;
    MidiParam plain ("Gain", juce::NormalisableRange<float> (0.0f, 1.0f));
    BV_Slider slider (&plain);

    // Builds a new menu on each call so that the row takes up the parameter's present state. An
    // invalid image comes back when there is no such row or it is not a custom one, and the
    // assertion below catches that.
    const auto invertRow = [&]
    {
        const auto menu = slider.createContextMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == "Invert")
                if (auto* row = dynamic_cast<CustomMenuItem*> (it.getItem().customComponent.get()))
                {
                    // The row was never laid out by an open menu, so it has no size to be rendered
                    // at until it gets one here.
                    row->setSize (CustomMenuItem::idealWidth, CustomMenuItem::idealHeight);
                    return renderComponent (*row);
                }
        return juce::Image();
    };

    const auto off = invertRow();
    plain.inverted = true;
    const auto on = invertRow();
    ASSERT_TRUE (off.isValid() && on.isValid()) << "a row that draws its state";

    int differing = 0;
    for (int y = 0; y < off.getHeight(); ++y)
        for (int x = 0; x < off.getWidth(); ++x)
            differing += coloursNear (pixelAt (off, x, y), pixelAt (on, x, y)) ? 0 : 1;
    // More than half of the pixels must differ, so a small tick beside the text would not be
    // enough.
    EXPECT_GT (differing, off.getWidth() * off.getHeight() / 2) << "the inverted row is marked over its whole width";
    saveSnapshot (off, "slider-menu-invert-off");
    saveSnapshot (on, "slider-menu-invert-on");
}

TEST (BV_Slider, MenuResultsChangeSettingsAndMoveValuesInsideGestures)
{
    ScopedDefaultSkin skin;
    FendrilProcessor processor;
    HostRecorder host;
    processor.addListener (&host);
    auto& freq = *processor.getParam (freqIndex);
    freq.setRangeForMode (ParameterValueObject::pitchMode, { 0.0f, 127.0f });
    BV_Slider slider (&freq);

    // What the processor's start tells the host arrives first: until the
    // host has heard nothing new for a few rounds (a loaded machine delays it).
    waitUntilIdle (processor);
    // A round with news sets the count back to 0. If the list grows from 4 to 6 events and then
    // stays, the count runs 0, 1, 2, 3 and the loop ends.
    for (int quietRounds = 0; quietRounds < 3;)
    {
        const auto heard = host.events.size();
        waitForHost();
        quietRounds = host.events.size() == heard ? quietRounds + 1 : 0;
    }
    host.clear();

    // The id carries the choice as an offset from its base: 3 semitones above C.
    BV_Slider::menuItemChosenCallback (QuantisationMenuIds::baseKeyBase + 3, &slider);
    EXPECT_EQ (freq.getValueObject()->pitch.baseKey.load(), 3) << "Eb";

    // Mapped entries of the "Midi Learn" submenu do nothing, however many there are.
    for (int i = 0; i < 12; ++i)
        freq.addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 20 + i, 64)));
    // The inversion check after this loop shows that none of the twelve ids is taken for the
    // invert item.
    for (int i = 0; i < 12; ++i)
        BV_Slider::menuItemChosenCallback (MidiLearner::firstMappingItemId + i, &slider);
    EXPECT_FALSE (freq.isOrientationInverted());

    BV_Slider::menuItemChosenCallback (MidiLearner::learnItemId, &slider);
    pumpMessages (30);
    EXPECT_TRUE (freq.isLearning());
    EXPECT_NE (slider.getComponentEffect(), nullptr) << "the learn glow shows";
    freq.stopLearning();
    // Called directly, the slider refreshes at once without waiting for a message. The source is
    // null, so the state has to come from the parameter.
    slider.changeListenerCallback (nullptr);
    EXPECT_EQ (slider.getComponentEffect(), nullptr);

    BV_Slider::menuItemChosenCallback (QuantisationMenuIds::pitchBase + 2741, &slider);
    EXPECT_EQ (freq.getUnits(), "semis");
    BV_Slider::menuItemChosenCallback (BV_Slider::invertItemId, &slider);
    EXPECT_TRUE (freq.isOrientationInverted());
    waitForHost();

    EXPECT_TRUE (host.gesturesBalanced()) << host.events.joinIntoString (",").toStdString();
    // Balanced gestures alone would also hold for an empty record; this shows that there was one
    // on Freq.
    EXPECT_TRUE (host.events.contains ("begin 2"));
    processor.removeListener (&host);
}

TEST (BV_Slider, TypedTextSetsTheRealValueOnlyWhenItIsANumber)
{
    ScopedDefaultSkin skin;
    MidiParam ratio ("Ratio", juce::NormalisableRange<float> (0.0f, 1.0f));
    ratio.displayStyle = ":1";
    BV_Slider slider (&ratio);
    juce::TextEditor editor;

    struct Case { const char* text; float expected; };
    // The cases share one parameter, so their order matters. The ratios fit 1 - 1/n: 4 gives 0.75
    // and 2 gives 0.5. "x2" expects the 0.75 left by the case before it, and the empty text
    // follows 0.5, so its 0 is a value that was set.
    const Case cases[] = { { "4", 0.75f }, { "4 ", 0.75f }, { "x2", 0.75f }, { "2", 0.5f }, { "", 0.0f } };
    for (const auto& c : cases)
    {
        editor.setText (c.text, false);
        slider.editorHidden (nullptr, editor);
        EXPECT_FLOAT_EQ (ratio.getRealValue(), c.expected) << "'" << c.text << "'";
    }
}

// Opening the typed-value field and pressing return without typing leaves
// the value as it was, whatever the display style reads the text as.
TEST_F (BV_SliderMouse, AcceptingTheShownTypedValueKeepsTheValue)
{
    struct Case { const char* style; float value; };
    // As a ratio 0.37 is about 1.587, which a text rounded for display would not read back
    // exactly; 0.8 is an even 5.
    for (const auto& c : { Case { "", 0.37f }, Case { ":1", 0.37f }, Case { ":1", 0.8f } })
    {
        SCOPED_TRACE (juce::String (c.style) + " " + juce::String (c.value));
        MidiParam param ("Amount", juce::NormalisableRange<float> (0.0f, 1.0f));
        param.displayStyle = c.style;
        param.setRealValue (c.value);
        // Declared after the parameter it points to, so it is destroyed first.
        BV_Slider slider (&param);
        panel.addAndMakeVisible (slider);
        // This spot is clear of the panel's own three sliders, so the click reaches this one.
        slider.setBounds (10, 110, 200, 30);
        slider.setSliderName ("Amount");
        pumpMessages (50);

        input.holdModifiers (juce::ModifierKeys::ctrlModifier);
        input.click (DesktopInput::at (slider, { 20, 15 }));
        // Released before typing, so that the return key arrives without ctrl.
        input.releaseModifiers();
        auto* label = slider.getNameLabel();
        ASSERT_NE (label, nullptr);
        ASSERT_TRUE (label->isBeingEdited());
        input.type ("\n");
        EXPECT_FALSE (label->isBeingEdited());
        EXPECT_FLOAT_EQ (param.getRealValue(), c.value);
        panel.removeChildComponent (&slider);
    }
}

TEST_F (BV_SliderMouse, DragsMoveTheParameterInOneHostGesture)
{
    panel.host.clear();

    // A bar follows the pointer: the release at three quarters leaves 0.75.
    input.drag (DesktopInput::at (panel.bar, { 50, 15 }), DesktopInput::at (panel.bar, { 150, 15 }));
    waitForHost();
    // 150 of 200 pixels is 0.75, and one pixel is 0.005, so the tolerance allows an error of about
    // one pixel.
    EXPECT_NEAR (panel.freq().getValue(), 0.75f, 0.006f);
    EXPECT_EQ (panel.host.folded(), "begin 2,value 2,end 2");
    EXPECT_FALSE (panel.host.offMessageThread);

    // Dragging past the end gives exactly 1.
    input.drag (DesktopInput::at (panel.bar, { 100, 15 }), DesktopInput::at (panel.bar, { 260, 15 }));
    waitForHost();
    EXPECT_NEAR (panel.freq().getValue(), 1.0f, 1.0e-4f);

    // A knob: 300 pixels span the range; with shift a tenth of that.
    panel.res().setValueNormalised (0.5f, true, 0.0);
    waitForHost();
    panel.host.clear();
    input.drag (DesktopInput::centreOf (panel.knob), DesktopInput::centreOf (panel.knob) + juce::Point<int> (30, 0));
    EXPECT_NEAR (panel.res().getValue(), 0.6f, 1.0e-4f);

    input.holdModifiers (juce::ModifierKeys::shiftModifier);
    input.drag (DesktopInput::centreOf (panel.knob), DesktopInput::centreOf (panel.knob) + juce::Point<int> (0, -30));
    input.releaseModifiers();
    EXPECT_NEAR (panel.res().getValue(), 0.61f, 1.0e-4f);

    waitForHost();
    EXPECT_EQ (panel.host.folded(), "begin 3,value 3,end 3,begin 3,value 3,end 3");
}

TEST_F (BV_SliderMouse, DoubleClickResetsAndCtrlClickTakesATypedValue)
{

    // Starts away from the default, so that the reset has something to move.
    panel.freq().setValueNormalised (0.9f, true, 0.0);
    waitForHost();
    panel.host.clear();
    input.doubleClick (DesktopInput::at (panel.bar, { 20, 15 }));
    waitForHost();
    EXPECT_NEAR (panel.freq().getValue(), panel.freq().getDefaultValue(), 0.005f) << "the mel scale rounds";
    EXPECT_TRUE (panel.host.gesturesBalanced()) << panel.host.events.joinIntoString (",").toStdString();
    pumpMessages (500); // past the double-click time

    // Ctrl-click opens the caption's text field; the timer leaves it alone.
    panel.host.clear();
    input.holdModifiers (juce::ModifierKeys::ctrlModifier);
    input.click (DesktopInput::at (panel.bar, { 20, 15 }));
    input.releaseModifiers();
    auto* label = panel.bar.getNameLabel();
    ASSERT_NE (label, nullptr);
    ASSERT_TRUE (label->isBeingEdited());
    // Long enough for the timer that puts the caption back to have its chance while the field is
    // open.
    pumpMessages (1200);
    EXPECT_TRUE (label->isBeingEdited());

    input.type ("1000\n");
    waitForHost();
    EXPECT_FLOAT_EQ (panel.freq().getRealValue(), 1000.0f);
    EXPECT_EQ (label->getText(), "1 kHz");
    // After the entry the label shows the new value for a while, then returns to the name by
    // itself.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return label->getText() == "Freq"; }, 20000));
    EXPECT_EQ (panel.host.folded(), "begin 2,value 2,end 2");

    // The right button opens the menu and changes nothing.
    const auto value = panel.freq().getValue();
    panel.host.clear();
    // The click lands on the knob, so it is the empty event list below that speaks for Res.
    input.click (DesktopInput::centreOf (panel.knob), 3);
    EXPECT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 20000));
    // The menu is modal and would otherwise stay open past the end of the test.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (50);
    EXPECT_EQ (panel.freq().getValue(), value);
    EXPECT_TRUE (panel.host.events.isEmpty()) << panel.host.events.joinIntoString (",").toStdString();
}

// An automated slider shows its modulation and glow as they move: it keeps
// the shared polls at their quick rate while automated, and lets them slow
// down once the automation is switched off.
TEST (BV_Slider, AnAutomatedSliderKeepsThePollsQuickUntilItsAutomationStops)
{
    SliderPanel panel;
    // The probe sits on Res while the automation runs on Freq, so a change in its interval shows
    // that the rate is shared. Its callback is empty because only the interval is read.
    const PolledParameterAttachment probe (panel.res(), [] (float) {});
    const auto pollsAt = [&probe] (int ms) { return pumpMessagesUntil ([&] { return probe.getPollIntervalMs() == ms; }, 20000); };
    // The polls must be slow to begin with, or the quick rate seen next might be left from the
    // start.
    ASSERT_TRUE (pollsAt (PolledParameterAttachment::idlePollIntervalMs));

    panel.freq().getAutomator()->setEnabled (true);
    ASSERT_TRUE (pollsAt (PolledParameterAttachment::pollIntervalMs));
    // Waits past the time after which idle polls slow down, so a rate that is still quick is being
    // held by the automation.
    pumpMessages (PolledParameterAttachment::idleAfterMs + 200);
    EXPECT_EQ (probe.getPollIntervalMs(), PolledParameterAttachment::pollIntervalMs);

    panel.freq().getAutomator()->setEnabled (false);
    EXPECT_TRUE (pollsAt (PolledParameterAttachment::idlePollIntervalMs));
}
