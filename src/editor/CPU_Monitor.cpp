/*
 * Shows the processor load as a bar with a percentage over it, sampled by a timer. Each tick hands
 * the load to update(), which moves the held level and reports whether the bar's width, its colour
 * or the figure changed; only then is a repaint asked for. paint() works from the level and load
 * that update() stored, and both take the colour from barColour().
 */
#include "editor/CPU_Monitor.h"

#include "core/InternalPlugin.h"
#include "editor/AP_Editor.h"
#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"

#include <cmath>

namespace
{
    using P = SkinPalette;
    constexpr float fallKeep = 0.95f, lightThemeTextBrightness = 0.3f;
    const juce::Colour green (0xff008000), red (0xffff0000);
}

CPU_Monitor::CPU_Monitor (InternalPlugin& p) : IdlingTimer (refreshMs, refreshMs, 0), plugin (p)
{
    update (plugin.getProcessorLoad());
    // An even tick, in step with the plug-in's other idle timers.
    start();
}

CPU_Monitor::~CPU_Monitor()
{
    stop();
}

bool CPU_Monitor::tick()
{
    if (update (plugin.getProcessorLoad()))
        repaint();
    return false;
}

bool CPU_Monitor::update (float load)
{
    lastLoad = load;
    if (std::isnan (load))
    {
        // No bar has width -1, so a NaN load repaints once to clear the display, and the next
        // number repaints too.
        const auto changed = shownWidth != -1;
        shownWidth = -1;
        return changed;
    }

    // Rises at once but falls by a twentieth of the gap per tick: from 0.8 with a load of 0.2 to
    // 0.77.
    level = load > level ? load : level * fallKeep + load * (1.0f - fallKeep);
    level = juce::jlimit (0.0f, 1.0f, level);

    const auto width = juce::roundToInt ((float) getWidth() * level);
    const auto colour = barColour (level, load);
    const auto text = juce::String ((int) (level * 100.0f)) + "%";
    if (width == shownWidth && colour == shownColour && text == shownText)
        return false;

    shownWidth = width;
    shownColour = colour;
    shownText = text;
    return true;
}

juce::Colour CPU_Monitor::barColour (float held, float load) noexcept
{
    auto c = green;
    // The held level decides whether red is mixed in, the current load how much: 0.75 gives an
    // even mix.
    if (held > 0.5f)
        c = green.interpolatedWith (red, juce::jlimit (0.0f, 1.0f, 2.0f * (load - 0.5f)));

    const auto alpha = held <= 0.0f ? 0 : held >= 1.0f ? 255 : juce::roundToInt (held * 255.0f);
    return c.withAlpha ((juce::uint8) alpha);
}

void CPU_Monitor::paint (juce::Graphics& g)
{
    const auto& lf = getLookAndFeel();
    g.fillAll (lf.findColour (P::fieldColourId));

    const auto load = lastLoad;
    if (std::isnan (load))
        return;

    const auto bar = barColour (level, load);
    g.setColour (bar);
    g.fillRect (0.0f, 0.0f, (float) getWidth() * level, (float) getHeight());

    auto text = juce::Colour::fromHSV (bar.getHue(), bar.getSaturation(), 1.0f - level, bar.getFloatAlpha());
    if (AP_Editor::isLightTheme())
        text = text.withMultipliedBrightness (lightThemeTextBrightness);

    // The figure lies on the bar and on the field beside it: it reads on
    // both, also while the bar is faint.
    const auto field = lf.findColour (P::fieldColourId);
    g.setColour (legibleOnAll (text.withAlpha (1.0f), { field, field.overlaidWith (bar) }));
    g.drawText (juce::String ((int) (level * 100.0f)) + "%", getLocalBounds(), juce::Justification::centred, true);

    g.setColour (lf.findColour (P::controlColourId));
    g.drawRect (getLocalBounds(), 1);
}
