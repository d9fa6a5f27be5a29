/*
 * Checks the text a value turns into and when a slider's label shows it. The first test feeds a
 * table of values, units, styles and ranges straight to the static formatter, so it needs no
 * component. The second changes a parameter under a real slider and follows its label from name to
 * value and back.
 */
#include "editor/BV_Slider.h"
#include "editor/NameAndValueLabel.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

namespace
{
    const auto infinity = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));
}

TEST (NameAndValueLabel, FormatsValuesByUnitsStyleAndBeatType)
{
    struct Case { double value; const char* units; const char* style; int beatType; float start, end; juce::String text; };
    // Texts are compared exactly, trailing spaces included. 1/6 is a quarter times 2/3, hence "1/4
    // trip", and 0.375 is a quarter times 1.5, hence "1/4 dot". For ":1", 1 / (1 - 0.75) gives
    // 4.0, while 1.0 would divide by zero, hence the infinity sign. With "semis" the range
    // matters: 60 in 0..127 reads as a note, 12 in 0..24 as a count.
    const Case cases[] = {
        { 0.25, "meas", "", 3, 0.0f, 4.0f, "1/4 " },
        { 1.0 / 6.0, "meas", "", 4, 0.0f, 4.0f, "1/4 trip" },
        { 0.375, "meas", "", 2, 0.0f, 4.0f, "1/4 dot" },
        { 2.0, "meas", "", 3, 0.0f, 4.0f, "2 meas" },
        { 1.0, "meas", "", 3, 0.0f, 4.0f, "1 meas" },
        { 0.5, "meas", "", 0, 0.0f, 4.0f, "0.50 meas" },
        { -2.0, "meas", "", 3, -4.0f, 4.0f, "-2 meas" },
        { -0.25, "meas", "", 3, -4.0f, 4.0f, "-1/4 " },
        { 0.75, "", ":1", 0, 0.0f, 1.0f, "4.0:1 " },
        { 1.0, "", ":1", 0, 0.0f, 1.0f, infinity + ":1 " },
        { 2500.0, "ms", "", 0, 0.0f, 5000.0f, "2.5 s" },
        { 12000.0, "Hz", "", 0, 20.0f, 20000.0f, "12 kHz" },
        { 8000.0, "Hz", "", 0, 20.0f, 20000.0f, "8 kHz" },
        { 1500.0, "", "", 0, 0.0f, 5000.0f, "1.5 k" },
        { 60.0, "semis", "", 0, 0.0f, 127.0f, "C4" },
        { 61.0, "semis", "", 0, 0.0f, 127.0f, "Db4" },
        { 200.0, "semis", "", 0, 0.0f, 300.0f, "" },
        { 12.0, "semis", "", 0, 0.0f, 24.0f, "12 semis" },
        { -7.0, "semis", "", 0, -24.0f, 24.0f, "-7 semis" },
        { 440.0, "Hz", "", 0, 20.0f, 20000.0f, "440 Hz" },
        { 12.5, "%", "", 0, 0.0f, 100.0f, "12 %" },
        { 2.26, "%", "", 0, 0.0f, 100.0f, "2.3 %" },
        { 0.5, "", "", 0, 0.0f, 1.0f, "0.50 " },
        { 2.6, "", "", 6, 0.0f, 10.0f, "3 " },
    };

    for (const auto& c : cases)
        EXPECT_EQ (NameAndValueLabel::formatValue (c.value, c.units, c.style, c.beatType, { c.start, c.end }), c.text)
            << c.value << " " << c.units << " style " << c.style << " type " << c.beatType;
}

TEST (NameAndValueLabel, ShowsTheValueForASecondThenTheName)
{
    ScopedDefaultSkin skin;
    MidiParam ratio ("Ratio", juce::NormalisableRange<float> (0.0f, 1.0f));
    ratio.displayStyle = ":1";
    BV_Slider slider (&ratio);
    slider.setBounds (0, 0, 200, 30);
    slider.setSliderName ("Ratio");
    auto* label = slider.getNameLabel();
    ASSERT_NE (label, nullptr);

    // The name must be showing before the value changes, or the last wait could not tell a return
    // to the name from a label that never left it.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return label->getText() == "Ratio"; }, 20000));

    ratio.setValueNormalised (1.0f, true, 0.0);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return label->getText() == infinity + ":1 "; }, 20000)) << label->getText();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return label->getText() == "Ratio"; }, 20000));
}
