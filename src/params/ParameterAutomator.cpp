/*
 * Moves a target parameter with an oscillator whose depth, rate, skew and phase are value objects.
 * Changes to rate, skew and phase arrive through valueObjectChanged and are pushed into the
 * generator, while depth is read afresh in each process call. There the generator advances,
 * modulate combines its wave with the base value, and the result goes to the target, leaving the
 * base untouched. The rate is held in measures, so tempo, beats per bar and sample rate are needed
 * to turn it into a generator step.
 */
#include "params/ParameterAutomator.h"

#include "params/MidiParam.h"

#include <cmath>

namespace
{
    constexpr double slowestHz = 1.0 / 256.0;

    ParameterValueObject::Ptr makeValue (float value, float start, float end, const char* units)
    {
        ParameterValueObject::Ptr v (new ParameterValueObject());
        v->setRangeForMode (ParameterValueObject::unquantisedMode, { start, end });
        v->setUnits (juce::String::fromUTF8 (units));
        v->setValue (value);
        return v;
    }
}

ParameterAutomator::ParameterAutomator (MidiParam& t)
    : depth (makeValue (50.0f, 0.0f, 100.0f, "%")),
      rate (new ParameterValueObject()),
      skew (makeValue (0.0f, -100.0f, 100.0f, "%")),
      phase (makeValue (0.0f, -180.0f, 180.0f, "\xc2\xb0")),
      target (t)
{
    generator.prepare ((float) sharedData->sampleRate.load());
    generator.setWaveType (WaveGenerator::sine);

    // The rate, in measures: half a measure sits in the middle of its range.
    rate->setUnits ("Hz");
    rate->unquantised.currentRange = ParameterValueObject::Bounds { 0.1f, 10.0f };
    juce::NormalisableRange<float> measures (1.0f / 64.0f, 4.0f);
    // Half a measure lies at (0.5 - 1/64) / (4 - 1/64), about 0.1216 of the range; log (0.5) / log
    // (0.1216) gives a skew of about 0.33, which maps that proportion to 0.5.
    measures.skew = std::log (0.5f) / std::log (0.12156863f);
    rate->setRangeForMode (ParameterValueObject::beatMode, measures);
    rate->setBeatQuantisation (5);
    rate->setValue (1.0f);

    baseValue = target.getNormalisedValue();

    rate->addListener (this);
    skew->addListener (this);
    phase->addListener (this);
}

ParameterAutomator::~ParameterAutomator()
{
    // The value objects are reference-counted and can outlive this automator, so they must not
    // keep a pointer to it.
    rate->removeListener (this);
    skew->removeListener (this);
    phase->removeListener (this);
    masterReference.clear();
}

void ParameterAutomator::setEnabled (bool on)
{
    if (active.load() == on)
        return;

    active = on;
    if (on)
        updateRate();

    sendChangeMessage();
}

void ParameterAutomator::setBaseValue (float v) noexcept
{
    if (baseValue.load (std::memory_order_relaxed) != v)
        baseValue.store (v, std::memory_order_relaxed);
}

double ParameterAutomator::rateToHz (double measures, double bpm, int beatsPerBar) noexcept
{
    if (bpm <= 0.0)
        bpm = 120.0;
    if (beatsPerBar <= 0)
        beatsPerBar = 4;

    if (measures < slowestHz)
        return slowestHz;

    // At 120 bpm with 4 beats a bar lasts 2 s, so half a measure gives 120 / 240 / 0.5 = 1 Hz.
    return bpm / (beatsPerBar * 60.0) / measures;
}

void ParameterAutomator::updateRate() noexcept
{
    const auto sr = sharedData->sampleRate.load();
    if (sr == 0.0)
        return;

    const auto hz = rateToHz (rate->getValue(), sharedData->playHead.getBpm(), sharedData->playHead.getTimeSigNumerator());
    generator.setFrequency ((float) (juce::MathConstants<double>::twoPi * hz / sr));
}

float ParameterAutomator::modulate (float base, float depthPercent, float wave, float rangeSkew) noexcept
{
    // Base 0.5, depth 50 and wave 1 give 0.5 + 0.25 = 0.75; sums outside 0 to 1 are clamped, which
    // flattens the wave near the ends.
    auto v = juce::jlimit (0.0f, 1.0f, base + depthPercent / 100.0f * wave * 0.5f);

    // The skew is applied after the sum, so the swing is even before skewing: 0.75 with skew 0.5
    // becomes 0.75 squared, 0.5625.
    if (rangeSkew != 1.0f && v != 0.0f)
        v = juce::jlimit (0.0f, 1.0f, std::pow (v, 1.0f / rangeSkew));

    return v;
}

void ParameterAutomator::process (int numSamples, juce::AudioPlayHead* hostPlayHead) noexcept
{
    double bpm = 120.0;
    if (hostPlayHead != nullptr)
        if (const auto position = hostPlayHead->getPosition())
            bpm = position->getBpm().orFallback (120.0);

    if (bpm != lastBpm.load())
    {
        updateRate();
        lastBpm = bpm;
    }

    generator.advance (numSamples);
    // One wave value, taken after the advance, serves the whole block, so larger blocks give
    // coarser modulation.
    const auto wave = generator.getWaveValue (generator.warpPhase (generator.phase));

    target.setModulatedValue (modulate (getBaseValue(), depth->getValue(), wave, target.getNormalisableRange().skew));
}

void ParameterAutomator::valueObjectChanged (ParameterValueObject* o)
{
    if (o == rate.get())
    {
        updateRate();
    }
    else if (o == skew.get())
    {
        generator.skew = skew->getValue() / 100.0f;
    }
    else if (o == phase.get())
    {
        const auto sr = (float) sharedData->sampleRate.load();
        if (generator.sampleRate != sr && sr > 0.0f && ! isEnabled())
            generator.prepare (sr);

        generator.setPhaseAngleTarget (phase->getValue() / 180.0f * juce::MathConstants<float>::pi);
    }
}

void ParameterAutomator::saveState (juce::ValueTree tree) const
{
    generator.saveState (tree);
    tree.setProperty ("baseValue", (double) getBaseValue(), nullptr);
    tree.setProperty ("enabled", isEnabled(), nullptr);
    tree.setProperty ("phase", (double) phase->getValue(), nullptr);
    tree.setProperty ("skew", (double) skew->getValue(), nullptr);
}

void ParameterAutomator::loadState (const juce::ValueTree& tree)
{
    const auto on = (bool) tree.getProperty ("enabled", false);
    setBaseValue ((float) (double) tree.getProperty ("baseValue", 0.5));

    const auto finiteOr = [] (double v, double fallback) { return std::isfinite (v) ? v : fallback; };
    phase->setValue ((float) finiteOr ((double) tree.getProperty ("phase", 0.0), 0.0));
    skew->setValue ((float) finiteOr ((double) tree.getProperty ("skew", 0.0), 0.0));

    generator.loadState (tree);
    // setEnabled returns early when the state is unchanged, so the rate update and change message
    // are repeated below to cover that case.
    setEnabled (on);
    updateRate();
    // Set after generator.loadState so that the skew value object decides, whatever the tree left
    // in the generator.
    generator.skew = skew->getValue() / 100.0f;
    sendChangeMessage();
}
