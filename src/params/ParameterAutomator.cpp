#include "params/ParameterAutomator.h"

ParameterAutomator::ParameterAutomator (MidiParam& t)
    : target (t)
{
}

ParameterAutomator::~ParameterAutomator() = default;

void ParameterAutomator::setBaseValue (float v) noexcept
{
    if (baseValue.load (std::memory_order_relaxed) != v)
        baseValue.store (v, std::memory_order_relaxed);
}

void ParameterAutomator::saveState (juce::ValueTree tree) const
{
    tree.setProperty ("baseValue", (double) getBaseValue(), nullptr);
    tree.setProperty ("enabled", isEnabled(), nullptr);
}

void ParameterAutomator::loadState (const juce::ValueTree& tree)
{
    setBaseValue ((float) (double) tree.getProperty ("baseValue", (double) getBaseValue()));
    setEnabled ((bool) tree.getProperty ("enabled", true));
}
