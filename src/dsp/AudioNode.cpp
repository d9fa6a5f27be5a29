/*
 * Turns volume, pan and mute into one linear gain per stereo side and scales a buffer with them.
 * updateGains reads the parameters and sets the targets of two smoothers; applyGains then advances
 * those smoothers by one block and multiplies the samples along a straight line between the gains
 * before and after. The last inputs and their results are kept, so a block with unchanged settings
 * skips the powers of ten. Solo is created, saved and loaded here but does not enter the gains.
 */
#include "dsp/AudioNode.h"

#include "editor/SkinIcons.h"
#include "editor/StyleSheet.h"

#include <cmath>
#include <cstring>

namespace
{
    constexpr int muteColourId = 10028, soloColourId = 10029;
    constexpr float silenceDb = -100.0f;

    std::unique_ptr<MidiParam> makeParam (const char* id)
    {
        return std::make_unique<MidiParam> (id, juce::NormalisableRange<float> (0.0f, 1.0f));
    }

    float dbToGain (float db) noexcept
    {
        // At -100 dB and below the gain is exactly 0. Volume's lower end of -80 dB still gives
        // 0.0001, so full silence comes from mute or an extreme pan.
        return db > silenceDb ? std::pow (10.0f, db / 20.0f) : 0.0f;
    }

    void rampChannel (juce::AudioBuffer<float>& buffer, int channel, float start, float end) noexcept
    {
        const auto n = buffer.getNumSamples();
        if (juce::approximatelyEqual (start, end))
        {
            if (start != 1.0f)
                buffer.applyGain (channel, 0, n, start);
        }
        else
        {
            auto* data = buffer.getWritePointer (channel);
            // n must not be 0, which applyGains checks first. The end gain itself is not reached,
            // because the next block starts with it: from 0 to 1 over 4 samples the factors are 0,
            // 0.25, 0.5 and 0.75.
            const auto step = (end - start) / (float) n;
            for (int j = 0; j < n; ++j)
                data[j] *= start + (float) j * step;
        }
    }
}

AudioNode::AudioNode()
    : volume (makeParam ("Volume")), pan (makeParam ("Pan")), solo (makeParam ("Solo")), mute (makeParam ("Mute"))
{
    volume->setUnits ("dB");
    volume->setBothRanges (-80.0f, 6.0f);
    volume->setSkew (4.0f);
    volume->setRealValue (0.0f);
    volume->setDefaultValue (80.0f / 86.0f);

    pan->setUnits ("%");
    pan->setBothRanges (-100.0f, 100.0f);
    pan->setRealValue (0.0f);
    pan->setDefaultValue (0.5f);

    solo->setDisplayName ("S");
    solo->learnMode = MidiParam::toggleMode;
    mute->learnMode = MidiParam::toggleMode;
    solo->getValueObject()->isSwitch = true;
    mute->getValueObject()->isSwitch = true;

    MySharedData::installStyleSheet();

    if (auto* skin = StyleSheet::getDefault())
    {
        if (skin->isColourSpecified (muteColourId))
            mute->getValueObject()->setColour (skin->findColour (muteColourId).getARGB());
        if (skin->isColourSpecified (soloColourId))
            solo->getValueObject()->setColour (skin->findColour (soloColourId).getARGB());

        mute->getValueObject()->icons[0].shape = skin->getIcon (SkinIcons::mute).getPath();
    }

    // Both gains start at silence, so the first targets set by updateGains are faded in.
    leftGain.setCurrentAndTargetValue (0.0f);
    rightGain.setCurrentAndTargetValue (0.0f);

    volumeValues = volume->getValueObject();
    panValues = pan->getValueObject();
    muteValues = mute->getValueObject();
}

float AudioNode::valueOf (const MidiParam& p, const ParameterValueObject* held) noexcept
{
    // The node keeps its parameters' value objects alive: while a parameter
    // still uses the one kept, its value is read without the parameter's
    // reader gate (whose two atomic read-modify-writes cost more than the rest).
    return p.getValueObject() == held ? held->getValue() : p.getRealValue();
}

AudioNode::~AudioNode()
{
    // The parameters go first, while the value objects held in volumeValues, panValues and
    // muteValues are still alive.
    solo.reset();
    mute.reset();
    pan.reset();
    volume.reset();
}

std::pair<float, float> AudioNode::panGains (float p) noexcept
{
    // Keeps both divisions below away from zero. At 0.25 the left side gets 6 - 4 = 2 dB and the
    // right 6 - 12 = -6 dB; at 0.01 the right falls to -294 dB, which dbToGain makes 0.
    p = juce::jlimit (0.01f, 0.99f, p);

    // The law's shape, lifted by 3 dB so that the centre passes at unity.
    constexpr float centreLift = 3.0f;
    const auto leftDb = 3.0f - 3.0f / (1.0f - p) + centreLift;
    const auto rightDb = 3.0f - 3.0f / p + centreLift;
    return { dbToGain (leftDb), dbToGain (rightDb) };
}

void AudioNode::updateGains() noexcept
{
    // One hundredth of a second in samples: 480 at 48 kHz.
    const auto rampLength = (int) std::floor (0.01 * (double) (int) sharedData->sampleRate.load());

    // The gains follow from the three values (and Pan's range) alone: they
    // are worked out again only when one of them changed.
    const auto& range = pan->getValueObject() == panValues.get() ? panValues->getFullRange() : pan->getNormalisableRange();
    const Settings now { valueOf (*mute, muteValues.get()), valueOf (*pan, panValues.get()), valueOf (*volume, volumeValues.get()),
                         range.start, range.end, range.interval, range.skew, rampLength };
    // A bytewise comparison works because all members are four bytes wide and leave no padding; a
    // member that brings padding would make equal settings look different. Values that differ only
    // in the sign of zero merely cost a recalculation.
    const auto unchanged = gainsKnown && std::memcmp (&now, &lastSettings, sizeof (Settings)) == 0;

    // Steady gains whose inputs did not change: the resets below would
    // change nothing, and the targets are already set.
    if (unchanged && ! leftGain.isSmoothing() && ! rightGain.isSmoothing())
        return;

    // Has to precede setTargetValue: reset sets the ramp length that the new target uses, and
    // makes the current value equal to the old target.
    leftGain.reset (rampLength);
    rightGain.reset (rampLength);

    if (! unchanged)
    {
        lastLeft = lastRight = 0.0f;

        if (now.mute == 0.0f)
        {
            const auto [l, r] = panGains (range.convertTo0to1 (range.snapToLegalValue (now.pan)));
            const auto v = dbToGain (now.volume);
            lastLeft = v * l;
            lastRight = v * r;
        }

        lastSettings = now;
        gainsKnown = true;
    }

    const auto left = lastLeft, right = lastRight;

    if (! juce::approximatelyEqual (left, leftGain.getTargetValue()))
        leftGain.setTargetValue (left);
    if (! juce::approximatelyEqual (right, rightGain.getTargetValue()))
        rightGain.setTargetValue (right);
}

void AudioNode::applyGains (juce::AudioBuffer<float>& buffer) noexcept
{
    if (sharedData->sampleRate.load() == 0.0)
        return;

    const auto n = buffer.getNumSamples();
    const auto leftStart = leftGain.getCurrentValue();
    // The smoothers advance even for a cleared buffer, so a ramp keeps its timing through silence.
    leftGain.skip (n);
    const auto rightStart = rightGain.getCurrentValue();
    rightGain.skip (n);

    if (buffer.hasBeenCleared() || n == 0)
        return;

    if (buffer.getNumChannels() > 0)
        rampChannel (buffer, 0, leftStart, leftGain.getCurrentValue());
    if (buffer.getNumChannels() > 1)
        rampChannel (buffer, 1, rightStart, rightGain.getCurrentValue());
}

void AudioNode::saveState (juce::ValueTree tree)
{
    for (auto* p : { volume.get(), pan.get(), mute.get(), solo.get() })
        p->saveValueObjectState (tree);
}

void AudioNode::loadState (juce::ValueTree tree)
{
    // The gains are not touched here; the next updateGains compares the values and picks up what
    // changed.
    for (auto* p : { volume.get(), pan.get(), mute.get(), solo.get() })
        p->loadValueObjectState (tree);
}
