/*
 * Turns the transport's position into a bar length and a beat, and draws one box for each beat
 * reached so far. The timer compares a fresh reading with the pair stored by the last paint and
 * asks for a repaint only when they differ. Paint takes its own reading and stores that, so the
 * comparison is made with what was really drawn.
 */
#include "editor/MetronomeDisplay.h"

#include "editor/AP_Editor.h"
#include "editor/SkinPalette.h"

#include <cmath>

namespace
{
    constexpr float hueStep = 0.02f, brightnessStep = 0.95f;
}

MetronomeDisplay::MetronomeDisplay() : IdlingTimer (refreshMs, refreshMs, 0)
{
    // An even tick, in step with the plug-in's other idle timers.
    start();
}

MetronomeDisplay::~MetronomeDisplay()
{
    // Stopped here because tick reads members that are destroyed before the timer base class.
    stop();
}

int MetronomeDisplay::beatsPerBar (const juce::AudioPlayHead::PositionInfo& position) noexcept
{
    if (const auto signature = position.getTimeSignature(); signature.hasValue() && signature->numerator > 0)
        return signature->numerator;

    return 4;
}

int MetronomeDisplay::currentBeat (const juce::AudioPlayHead::PositionInfo& position) noexcept
{
    const auto n = beatsPerBar (position);
    const auto quarter = std::trunc ((float) position.getPpqPosition().orFallback (0.0));

    // fmod keeps the sign of the position and, unlike an integer conversion,
    // has no overflow for a far-away or broken position.
    const auto remainder = std::fmod (quarter, (float) n);
    // In a bar of 4, position 5.7 truncates to 5, leaves 1 and gives beat 2. An infinite or NaN
    // position leaves NaN and gives beat 1.
    return std::isfinite (remainder) ? (int) remainder + 1 : 1;
}

std::pair<int, int> MetronomeDisplay::beatsToShow() const
{
    const auto position = sharedData->playHead.getPosition();
    if (! position.hasValue())
        return { -1, -1 };

    // Only a reported tempo of exactly 0 hides the boxes; a position without a tempo still shows
    // them.
    if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm == 0.0)
        return { -1, -1 };

    const auto n = beatsPerBar (*position);
    return { n, juce::jmin (currentBeat (*position), n) };
}

bool MetronomeDisplay::tick()
{
    const auto [n, beat] = beatsToShow();
    if (n != shownBeats || beat != shownBeat)
        repaint();
    return false;
}

void MetronomeDisplay::paint (juce::Graphics& g)
{
    const auto [n, beat] = beatsToShow();
    shownBeats = n;
    shownBeat = beat;
    if (n < 0)
        return;

    const auto boxWidth = (float) getWidth() / (float) n;
    const auto light = AP_Editor::isLightTheme();

    auto c = getLookAndFeel().findColour (SkinPalette::accentColourId);
    // A beat of 0 or less draws nothing. The colour changes build up, so each box is darker than
    // the one before it.
    for (int k = 0; k < beat; ++k)
    {
        c = c.withRotatedHue (hueStep).withMultipliedBrightness (brightnessStep);
        const juce::Rectangle<float> box ((float) k * boxWidth, 0.0f, boxWidth - 1.0f, (float) getHeight());
        g.setColour (c);
        g.fillRect (box);

        if (light)
        {
            g.setColour (c.withMultipliedBrightness (0.5f));
            g.drawRect (box, 1.0f);
        }
    }
}
