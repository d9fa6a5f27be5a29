/*
 * Samples five wave functions into paths sized to the component and hands them to the base class
 * as icons, followed by one icon from the skin. Both the constructor and resized() can start the
 * build, and resized() does so only while the icon list is empty.
 */
#include "editor/WaveformComboBox.h"

#include "dsp/WaveGenerator.h"
#include "editor/SkinIcons.h"
#include "editor/StyleSheet.h"

#include <cmath>

namespace
{
    using Shape = float (*) (float phase);

    float ramp (float phase)
    {
        // The half-cycle shift puts the zero crossing at phase 0 and the jump at pi: pi/2 gives
        // 1.5 - 1 = 0.5, and pi wraps to 0 and gives -1.
        return std::fmod (phase + juce::MathConstants<float>::pi, juce::MathConstants<float>::twoPi)
                   / juce::MathConstants<float>::pi - 1.0f;
    }

    float sine (float phase)        { return lookupSine (phase); }
    float rampDown (float phase)    { return -ramp (phase); }
    float rampUp (float phase)      { return ramp (phase); }
    float triangle (float phase)    { return triangleWave (phase); }
    float square (float phase)      { return phase < juce::MathConstants<float>::pi ? 1.0f : -1.0f; }

    /** Four cycles across the width; the values run upwards from -H to +H. */
    juce::Path wavePath (Shape shape, int width, int height)
    {
        juce::Path path;
        for (int x = 0; x < width; ++x)
        {
            // Wrapping keeps the phase within one cycle, which square() needs for its comparison
            // with pi. At width 80, x = 25 is 1.25 cycles and becomes a quarter cycle.
            const auto phase = std::fmod ((float) x / (float) width * (float) WaveformComboBox::cyclesShown
                                              * juce::MathConstants<float>::twoPi,
                                          juce::MathConstants<float>::twoPi);
            const juce::Point<float> p ((float) x, -(float) height * shape (phase));
            if (x == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
        return path;
    }
}

WaveformComboBox::WaveformComboBox (const juce::String& name)
    : BV_IconComboBox (name)
{
    buildWaveIcons();
}

WaveformComboBox::~WaveformComboBox() = default;

void WaveformComboBox::resized()
{
    limitHeight();

    if (getNumIcons() == 0)
        buildWaveIcons();

    repaint();
}

void WaveformComboBox::buildWaveIcons()
{
    const auto w = getWidth(), h = getHeight();
    if (w == 0 || h == 0)
        return;

    // Without this, a second call would append six more icons.
    clearIcons();

    for (auto shape : { sine, rampDown, rampUp, triangle, square })
    {
        juce::DrawablePath icon;
        icon.setPath (wavePath (shape, w, h));
        addIcon (icon);
    }

    if (auto* skin = StyleSheet::getDefault())
        addIcon (skin->getIcon (SkinIcons::noise));
    else
        addIcon (juce::DrawablePath());

    repaint();
}
