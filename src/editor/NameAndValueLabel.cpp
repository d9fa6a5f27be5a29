/*
 * Captions a slider with its name and, for a while after its parameter changes, with the value.
 * The attachment's callback leads to refreshText, which writes the formatted value and starts the
 * timer that puts the name back. Painting first picks colours that stay legible on what lies
 * beneath, clipping the text into two parts where the value's shade covers some of it, and then
 * hands each colour to one routine that draws the text upright or along a column.
 */
#include "editor/NameAndValueLabel.h"

#include "editor/BV_Slider.h"
#include "editor/BV_TextEditor.h"
#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"

#include <cmath>

namespace
{
    constexpr double smallestFraction = 0.0001;
    constexpr int columnFontLimit = 15;
    constexpr float disabledColumnAlpha = 102.0f / 255.0f;

    // Clearing the lowest set bit leaves zero only for a power of two; 1 is left out on purpose by
    // the first test.
    bool isPowerOfTwo (long long n) { return n > 1 && (n & (n - 1)) == 0; }

    juce::String noteName (int note)
    {
        static const char* const names[] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
        if (note < 0 || note > 127)
            return {};
        // Note 60 has remainder 0 and octave 60 / 12 - 1 = 4, so it reads "C4".
        return juce::String (names[note % 12]) + juce::String (note / 12 - 1);
    }
}

NameAndValueLabel::NameAndValueLabel (BV_Slider& s, const juce::String& nameOfComponent, const juce::String& text)
    : juce::Label (nameOfComponent, text), slider (s), nameAtRest (text)
{
    setJustificationType (juce::Justification::centred);
    // Mouse clicks go through the caption to what lies beneath it.
    setInterceptsMouseClicks (false, false);

    setColour (backgroundColourId, juce::Colours::transparentBlack);
    setColour (outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::textColourId, getLookAndFeel().findColour (juce::TextEditor::textColourId));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);

    setFont (juce::Font (getLookAndFeel().getTypefaceForFont (juce::Font (12.0f))));

    setWantsKeyboardFocus (false);
    // Also replaces nameAtRest, so the timer restores this name even if the initial text was
    // another.
    setName (nameOfComponent);
    setSize (50, 10);

    attachToSlidersParameter();
}

NameAndValueLabel::~NameAndValueLabel()
{
    // Dropped first because its callback uses this label.
    attachment.reset();
}

void NameAndValueLabel::attachToSlidersParameter()
{
    // The old attachment goes before the parameter is looked up, so a slider without one is left
    // with no attachment.
    attachment.reset();

    if (auto* p = slider.getMidiParam())
    {
        attachment = std::make_unique<PolledParameterAttachment> (*p, [this] (float v)
        {
            if (! std::isnan (v))
                refreshText();
        });
        attachment->sendInitialUpdate();
    }
}

void NameAndValueLabel::setName (const juce::String& newName)
{
    nameAtRest = newName;
    juce::Label::setName (newName);
}

void NameAndValueLabel::refreshText()
{
    auto* p = slider.getMidiParam();
    if (p == nullptr)
        return;

    juce::String units, style;
    double x = 0.0;
    int type = 0;
    auto full = p->getFullRange();

    if (auto* vo = p->getValueObject())
    {
        x = vo->getValue();
        units = vo->getUnits();
        style = p->displayStyle;
        type = vo->beatType;
    }

    setText (formatValue (x, units, style, type, full), juce::dontSendNotification);
    // Each change starts the wait again, so a value that keeps moving stays visible.
    startTimer (valueShownMs);
}

juce::String NameAndValueLabel::formatValue (double x, juce::String units, juce::String style,
                                             int type, juce::NormalisableRange<float> full)
{
    if (type == 6)
        x = std::round (x);

    // This unit overrides the parameter's own display style.
    if (units == "meas")
        style = type != 0 ? "1/" : "";

    juce::String prefix;

    if (style == "1/" || style == "1:")
    {
        // The sign moves into the prefix, so the tests below work on the magnitude.
        const auto negative = x < 0.0;
        if (negative)
            x = -x;
        prefix = negative ? "-" + style : style;

        // Magnitudes below 0.0001 or above about 0.9999 are shown as plain numbers, with just the
        // sign kept in the prefix.
        if (x < smallestFraction || x + smallestFraction > 1.0)
        {
            prefix = negative ? "-" : "";
        }
        else
        {
            // 0.25 becomes 4 and reads "1/4"; 1/6 becomes 6, whose third is the power of two 2,
            // and reads "1/4 trip".
            x = 1.0 / x;
            units = {};

            if (isPowerOfTwo (std::llround (x / 3.0)))
            {
                x = (double) std::llround (2.0 * x / 3.0);
                units = "trip";
            }

            if (isPowerOfTwo (std::llround (3.0 * x)))
            {
                x = (double) std::llround (1.5 * x);
                units = "dot";
            }
        }
    }
    else if (style == ":1")
    {
        // 0.75 gives 1 / 0.25 and reads "4.0:1". At exactly 1 the division gives infinity, which
        // is shown as its sign.
        const auto y = 1.0 / (1.0 - x);
        prefix = (std::isinf (y) && y > 0.0 ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e")) : juce::String (y, 1)) + ":";
        x = 1.0;
    }

    // 1500 "ms" reads "1.5 s", while other units get a "k" in front.
    if (x >= 1000.0)
    {
        units = units == "ms" ? juce::String ("s") : "k" + units;
        x /= 1000.0;
    }

    // Semitones are read as note numbers only if the range starts at 0 or more and ends above 24;
    // a range of -12 to 12 stays a plain number.
    if (units == "semis" && full.start >= 0.0f && full.end > 24.0f)
        return noteName ((int) x);

    // Whole values show no decimals. Others show fewer the larger they are: 12.7 reads "12", cut
    // rather than rounded, 2.5 keeps one decimal and 0.25 keeps two.
    if (x == std::floor (x))
        return prefix + juce::String ((long long) x) + " " + units;
    if (x > 10.0 || x < -10.0)
        return prefix + juce::String ((long long) std::trunc (x)) + " " + units;
    if (x > 1.0 || x < -1.0)
        return prefix + juce::String (x, 1) + " " + units;
    return prefix + juce::String (x, 2) + " " + units;
}

void NameAndValueLabel::timerCallback()
{
    // The timer is left running, so the name comes back on a later callback, once the editor is
    // closed.
    if (getCurrentTextEditor() != nullptr)
        return;

    setText (nameAtRest, juce::sendNotification);
    stopTimer();
}

bool NameAndValueLabel::isSliderEnabled() const
{
    return slider.isEnabled();
}

void NameAndValueLabel::paint (juce::Graphics& g)
{
    // A bar's or a column's caption lies partly on the field and partly on
    // the value's shade: each part reads on what it lies on. A knob's lies
    // on the panel.
    const auto text = findColour (textColourId);
    if (getBounds() != slider.getLocalBounds())
    {
        paintText (g, legibleOn (text, findSkinColour (slider, SkinPalette::backgroundColourId)));
        return;
    }

    const auto field = findSkinColour (slider, SkinPalette::fieldColourId);
    const auto shade = field.overlaidWith (slider.getValueShade());
    // Rounded outward once and used for both clip regions, so they meet without a gap or an
    // overlap.
    const auto valueArea = slider.getValueArea().getSmallestIntegerContainer();

    juce::RectangleList<int> onField (getLocalBounds());
    onField.subtract (valueArea);
    {
        // The block restores the clip before the second part is drawn; otherwise the two regions
        // would be intersected and leave nothing.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (onField);
        paintText (g, legibleOn (text, field));
    }

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (valueArea);
    // The shade darkens toward the value's end, and its outline is lighter.
    paintText (g, legibleOnAll (text, { shade, shade.withMultipliedBrightness (0.9f), shade.withMultipliedBrightness (1.3f) }));
}

void NameAndValueLabel::paintText (juce::Graphics& g, juce::Colour colour)
{
    const auto w = getWidth(), h = getHeight();

    if ((float) h >= 1.5f * (float) w)
    {
        // A column: the text reads upwards along it.
        const auto f = juce::jmin (w, columnFontLimit);
        if (! isSliderEnabled())
            colour = colour.withSaturation (colour.getSaturation() * 0.5f).withAlpha (disabledColumnAlpha);

        g.setColour (colour);
        g.setFont (juce::Font ((float) f));
        // The text is laid out level at the bottom, h - 3 long, and turned a quarter left about
        // the middle of its first f pixels. With w 20, h 100 and f 15 the pivot is (10, 92.5), and
        // the text runs from the bottom edge up to about y 3.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi,
                                                         (float) w / 2.0f, (float) h - (float) f / 2.0f));
        g.drawText (getText(), juce::Rectangle<int> ((int) ((float) w / 2.0f - (float) f / 2.0f), h - f, h - 3, f),
                    juce::Justification::centred, false);
        return;
    }

    // An open editor shows the text itself, so nothing is drawn beneath it.
    if (w < 10 || isBeingEdited())
        return;

    if (! isEnabled() || ! isSliderEnabled())
        colour = colour.withMultipliedAlpha (0.25f);

    g.setColour (colour);
    g.setFont (getFont());
    g.drawFittedText (labelTextToShow (getName(), getText()), juce::Rectangle<int> (3, 3, w - 6, h - 6),
                      getJustificationType(), juce::jmax (1, h - 6), getMinimumHorizontalScale());
}

void NameAndValueLabel::editorShown (juce::TextEditor* entry)
{
    BV_TextEditor::stopPointerPoll (*entry);
    juce::Label::editorShown (entry);
}
