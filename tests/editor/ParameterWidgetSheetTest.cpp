/*
 * Lays out sliders and buttons on one sheet, puts their parameters into distinct states and
 * renders the result in a dark and a light scheme. The snapshots are for viewing, while a pixel
 * comparison checks that each widget stands out from the background. The sheet owns a processor,
 * and the widgets show its parameters, so a state is set on the parameter and then passed on to
 * the widgets. A second test renders the parameter editor panel with two mappings.
 */
#include "dsp/FendrilProcessor.h"
#include "editor/BV_Button.h"
#include "editor/BV_Slider.h"
#include "editor/ParameterEditor.h"
#include "editor/SkinPalette.h"
#include "editor/StyleSheet.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

namespace
{
    // Positions for the processor's getParam, so these numbers have to match the order in which it
    // holds its parameters.
    enum { mixIndex = 1, freqIndex = 2, resIndex = 3, lfoFreqIndex = 4, lfoAmpIndex = 5, warpIndex = 6, phaseIndex = 7 };

    /** Every shape and state of the parameter widgets on one sheet, for the eye. */
    struct ParameterWidgetSheet : juce::Component
    {
        // The order of the add calls fixes the indices that resized and putInStates rely on, so a
        // new widget belongs at the end of its list. setSize comes last because it triggers
        // resized, which reaches for slider 9 and button 2.
        ParameterWidgetSheet()
        {
            auto param = [this] (int i) { return processor.getParam (i); };

            sliders.add (new BV_Slider (param (freqIndex)));     // bar
            sliders.add (new BV_Slider (param (mixIndex)));      // bar, narrow range
            sliders.add (new BV_Slider (param (resIndex)));      // column
            sliders.add (new BV_Slider (param (warpIndex)));     // column, learning
            sliders.add (new BV_Slider (param (freqIndex)));     // knob
            sliders.add (new BV_Slider (param (lfoFreqIndex)));  // knob, beat units
            sliders.add (new BV_Slider (param (phaseIndex)));    // knob, learning with a mapping
            sliders.add (new BV_Slider (param (lfoAmpIndex)));   // small knob
            sliders.add (new BV_Slider (param (resIndex)));      // knob, disabled
            // A slider without a parameter is allowed and must still paint something, as the
            // test's loop covers it too.
            sliders.add (new BV_Slider (nullptr));               // placeholder

            buttons.add (new BV_Button (&processor.intPlugEnabled));
            buttons.add (new BV_Button (&processor.live));
            buttons.add (new BV_Button (&processor.live));

            for (auto* s : sliders)
                addAndMakeVisible (s);
            for (auto* b : buttons)
                addAndMakeVisible (b);

            setSize (560, 300);
        }

        // The constructors are given only a parameter, so the shape follows from these bounds: 240
        // by 26 makes a bar, 34 by 150 a column and 110 by 110 a knob.
        void resized() override
        {
            sliders[0]->setBounds (10, 10, 240, 26);
            sliders[1]->setBounds (10, 46, 240, 26);
            sliders[2]->setBounds (270, 10, 34, 150);
            sliders[3]->setBounds (314, 10, 24, 150);
            sliders[4]->setBounds (10, 90, 110, 110);
            sliders[5]->setBounds (130, 90, 90, 90);
            sliders[6]->setBounds (360, 10, 90, 90);
            sliders[7]->setBounds (230, 180, 40, 40);
            sliders[8]->setBounds (460, 10, 90, 90);
            sliders[9]->setBounds (360, 120, 180, 24);
            buttons[0]->setBounds (10, 240, 40, 40);
            buttons[1]->setBounds (60, 240, 80, 30);
            buttons[2]->setBounds (150, 240, 80, 30);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (findColour (SkinPalette::backgroundColourId));
        }

        // Declared before the widgets, because members are destroyed in reverse order: the sliders
        // and buttons go first, while the parameters they point to still exist.
        FendrilProcessor processor;
        juce::OwnedArray<BV_Slider> sliders;
        juce::OwnedArray<BV_Button> buttons;
    };

    // Changes parameters first and refreshes the widgets afterwards. Some parameters are shown
    // twice, so one change can reach two widgets: the resonance value appears in sliders 2 and 8,
    // and the live switch in buttons 1 and 2.
    void putInStates (ParameterWidgetSheet& sheet)
    {
        auto& p = sheet.processor;
        p.getParam (freqIndex)->setRealValue (8000.0f);
        p.getParam (mixIndex)->setRange (20.0f, 80.0f);
        p.getParam (resIndex)->setRealValue (1.4f);
        p.getParam (lfoFreqIndex)->setBeatQuantisation (3);
        p.getParam (warpIndex)->startLearning();
        p.getParam (phaseIndex)->addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 7, 64)));
        p.getParam (phaseIndex)->startLearning();
        p.live.setRealValue (1.0f);
        sheet.sliders[8]->setEnabled (false);
        // Calling the listener directly brings the widgets up to date at once, without waiting for
        // a change message to be delivered.
        for (auto* s : sheet.sliders)
            s->changeListenerCallback (nullptr);
        for (auto* b : sheet.buttons)
            b->changeListenerCallback (nullptr);
        // Disabling applies to this one widget, not to its parameter, so slider 2 stays enabled.
        // It is repeated after the refresh so that the state holds when the sheet is rendered.
        sheet.sliders[8]->setEnabled (false);
    }
}

TEST (ParameterWidgetSheet, BarsColumnsKnobsAndButtonsInTheirStates)
{
    for (const auto light : { false, true })
    {
        // Both passes get a new skin and a new sheet, so the light scheme and the parameter states
        // of one do not carry over to the other.
        ScopedDefaultSkin skin;
        ParameterWidgetSheet sheet;

        // The shared data installs the process's skin, and the product sets
        // its own scheme when it is made.
        if (light)
            StyleSheet::getDefault()->setColourScheme (juce::Colour (0xffe8e4d8), 1.0f, 0.0f);

        putInStates (sheet);
        pumpMessages (1100); // the captions return from the first value to the names

        const auto image = renderComponent (sheet);
        saveSnapshot (image, light ? "ParameterWidgets-light" : "ParameterWidgets-dark");
        saveSnapshot (renderComponent (sheet, 2.0f), light ? "ParameterWidgets-light-2x" : "ParameterWidgets-dark-2x");

        // Every widget paints something of its own over the background.
        const auto background = sheet.findColour (SkinPalette::backgroundColourId);
        for (auto* c : sheet.getChildren())
        {
            int differing = 0;
            const auto area = c->getBounds();
            // Stepping by two in both directions samples about a quarter of the pixels.
            for (int y = area.getY(); y < area.getBottom(); y += 2)
                for (int x = area.getX(); x < area.getRight(); x += 2)
                    differing += coloursNear (pixelAt (image, x, y), background, 6) ? 0 : 1;
            // With a quarter of the area sampled, area / 40 asks for about a tenth of the samples.
            // A bar of 240 by 26 has 6240 pixels and 120 * 13 = 1560 samples, of which more than
            // 156 must differ.
            EXPECT_GT (differing, area.getWidth() * area.getHeight() / 40) << c->getName() << " at " << area.toString();
        }

        // Ends the learning begun in putInStates while the sheet and its processor still exist.
        sheet.processor.getParam (warpIndex)->stopLearning();
        sheet.processor.getParam (phaseIndex)->stopLearning();
    }
}

TEST (ParameterWidgetSheet, ParameterEditorPanel)
{
    ScopedDefaultSkin skin;
    FendrilProcessor processor;
    auto& freq = *processor.getParam (freqIndex);
    freq.setRange (200.0f, 12000.0f);
    freq.addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 21, 64)));
    freq.addMapEntry (MidiMapEntry (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100)));
    // The mapping to make fine is named by its message, so this repeats the note on added above;
    // the controller mapping stays coarse and the panel shows both kinds.
    freq.setFine (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), true);

    ParameterEditor editor (&freq);
    const auto panel = renderComponent (editor);
    const auto image = renderWith (editor.getWidth(), editor.getHeight(), [&] (juce::Graphics& g)
    {
        g.fillAll (editor.findColour (SkinPalette::raisedColourId)); // as in its window
        g.drawImageAt (panel, 0, 0);
    });
    saveSnapshot (image, "ParameterEditor");
    EXPECT_GT (countPaintedPixels (image, editor.mapList.getBounds()), 0);
}
