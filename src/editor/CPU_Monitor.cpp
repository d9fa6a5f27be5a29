#include "editor/CPU_Monitor.h"

#include "core/InternalPlugin.h"
#include "editor/AP_Editor.h"
#include "editor/SkinPalette.h"

#include <cmath>

namespace
{
    using P = SkinPalette;
    constexpr float fallKeep = 0.95f, lightThemeTextBrightness = 0.3f;
    const juce::Colour green (0xff008000), red (0xffff0000);
}

CPU_Monitor::CPU_Monitor (InternalPlugin& p) : plugin (p)
{
    startTimer (refreshMs);
}

CPU_Monitor::~CPU_Monitor() = default;

juce::Colour CPU_Monitor::barColour (float held, float load) noexcept
{
    auto c = green;
    if (held > 0.5f)
        c = green.interpolatedWith (red, juce::jlimit (0.0f, 1.0f, 2.0f * (load - 0.5f)));

    const auto alpha = held <= 0.0f ? 0 : held >= 1.0f ? 255 : juce::roundToInt (held * 255.0f);
    return c.withAlpha ((juce::uint8) alpha);
}

void CPU_Monitor::paint (juce::Graphics& g)
{
    const auto& lf = getLookAndFeel();
    g.fillAll (lf.findColour (P::fieldColourId));

    const auto load = plugin.getProcessorLoad();
    if (std::isnan (load))
        return;

    level = load > level ? load : level * fallKeep + load * (1.0f - fallKeep);
    level = juce::jlimit (0.0f, 1.0f, level);

    const auto bar = barColour (level, load);
    g.setColour (bar);
    g.fillRect (0.0f, 0.0f, (float) getWidth() * level, (float) getHeight());

    auto text = juce::Colour::fromHSV (bar.getHue(), bar.getSaturation(), 1.0f - level, bar.getFloatAlpha());
    if (AP_Editor::isLightTheme())
        text = text.withMultipliedBrightness (lightThemeTextBrightness);

    g.setColour (text);
    g.drawText (juce::String ((int) (level * 100.0f)) + "%", getLocalBounds(), juce::Justification::centred, true);

    g.setColour (lf.findColour (P::controlColourId));
    g.drawRect (getLocalBounds(), 1);
}
