/*
 * Turns parameter values and the host's transport into the rates of a wave generator, and renders
 * its wave as a stereo block. A changed parameter goes through applyToGenerator into the
 * generator's settings; the amplitude is read afresh for each rendered part instead. On the audio
 * path, processAudio cuts the host's block into parts that fit the internal buffer, and
 * renderBlock updates the rate, aligns the phase when playback begins, renders and applies the
 * gain. The steps keep that order because the alignment works with the rates just computed.
 * Loading restores the generator's own state first and lets the parameters overwrite what they
 * control.
 */
#include "dsp/WaveGenProcessor.h"

#include "editor/LFOUI.h"

#include <cmath>

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    constexpr double defaultTempo = 120.0;
    constexpr double defaultBeatsPerBar = 4.0;
    constexpr float minimumHz = 0.001f, maximumHz = 20000.0f;
    constexpr int maximumAlignmentSamples = 15000;

    const juce::Identifier generatorStateId ("WaveGenProcessor");

    enum class FrequencyUnits { measures, hertz, seconds, milliseconds, semitones, unknown };

    // Real-time safe: a restored state may change the units meanwhile.
    FrequencyUnits classify (const ParameterValueObject& vo) noexcept
    {
        if (vo.hasUnits ("meas"))  return FrequencyUnits::measures;
        if (vo.hasUnits ("Hz"))    return FrequencyUnits::hertz;
        if (vo.hasUnits ("sec"))   return FrequencyUnits::seconds;
        if (vo.hasUnits ("ms"))    return FrequencyUnits::milliseconds;
        if (vo.hasUnits ("semis")) return FrequencyUnits::semitones;
        return FrequencyUnits::unknown;
    }

    // The two last arguments use different scales: defaultProportion is a position in 0..1, while
    // value is in the parameter's own units. "Tone Depth", for one, gets 0.5 and 4.
    MidiParam* makeParameter (const juce::String& id, juce::NormalisableRange<float> range, const juce::String& units,
                              bool integerOnly, float defaultProportion, float value)
    {
        auto* p = new MidiParam (id, range);
        p->setDisplayName (id); // the identifier drops the spaces, the name keeps them
        auto* vo = p->getValueObject();
        if (units.isNotEmpty())
            p->setUnits (units);
        vo->integerOnly = integerOnly;
        p->setDefaultValue (defaultProportion);
        vo->setValue (value);
        return p;
    }
}

// Bars per second, divided by the bars in one cycle. At 120 bpm with 4 beats, half a measure gives
// 120 / 240 / 0.5 = 1 Hz.
double measuresToHz (double measures, double tempo, double beatsPerBar) noexcept
{
    if (tempo == 0.0)
        tempo = defaultTempo;
    if (beatsPerBar == 0.0)
        beatsPerBar = defaultBeatsPerBar;

    // Zero and negative lengths end here too, so the division below gets a positive divisor.
    if (measures < 1.0 / 256.0)
        return 0.00390625;

    return tempo / (beatsPerBar * 60.0) / measures;
}

//==============================================================================
WaveGenProcessor::WaveGenProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    generator.renderMode = WaveGenerator::bandLimited;
    // A new AudioBuffer holds undefined samples, and getInternalBuffer can hand it out before the
    // first render.
    internalBuffer.clear();

    uniqueId = 9;
    intPlugEnabled.setRealValue (1.0f);
    loadsDefaultPreset = false;

    createParameters();
    registerParameters();

    generator.setWaveType (WaveGenerator::sine);
}

WaveGenProcessor::~WaveGenProcessor()
{
    // Both calls come in the destructor body, while the generator and the other members still
    // exist.
    closeWindows();
    stopLoadSaveThread();
}

// The order of the add calls must match ParameterIndex, because applyToGenerator picks its action
// by index.
void WaveGenProcessor::createParameters()
{
    // The beat range's skew comes from where 0.5 lies between 1/64 and 2: 0.484375 / 1.984375 =
    // 0.24409449. Raised to log (0.5) / log (0.24409449), that fraction becomes 0.5, the middle of
    // the control. If either bound changes, the constant must be worked out again.
    auto* freq = params.add (makeParameter ("Freq", { 0.1f, 10.0f, 0.0f, 0.5f }, "Hz", false, 0.5f, 1.0f));
    // Half a measure sits at the middle of the tempo range.
    freq->setRangeForMode (ParameterValueObject::beatMode,
                           { 1.0f / 64.0f, 2.0f, 0.0f, std::log (0.5f) / std::log (0.24409449f) });

    params.add (makeParameter ("Amp", { 0.0f, 100.0f }, "%", false, 1.0f, 100.0f));

    // makeParameter has already used the id as the display name, so the override has to follow it.
    auto* warp = params.add (makeParameter ("Warp", { -100.0f, 100.0f }, "%", false, 0.5f, 0.0f));
    warp->setDisplayName ("Skew");

    params.add (makeParameter ("Phase", { -180.0f, 180.0f }, juce::CharPointer_UTF8 ("\xc2\xb0"), true, 0.5f, 0.0f));
    params.add (makeParameter ("Tone", { 0.0f, 24.0f }, {}, true, 0.0f, 0.0f));
    params.add (makeParameter ("Tone Depth", { 4.0f, 128.0f, 0.0f, 0.5f }, {}, true, 0.5f, 4.0f));
    params.add (makeParameter ("Pitch Offset", { -24.0f, 24.0f }, "semis", true, 0.5f, 0.0f));
}

//==============================================================================
void WaveGenProcessor::prepareAudio (double sampleRate, int samplesPerBlock)
{
    // processAudio steps by this capacity; at 0 its loop would not end.
    internalCapacity = std::max (samplesPerBlock, 1);
    internalBuffer.setSize (2, internalCapacity, false, true, false);

    setPlayConfigDetails (2, 2, sampleRate, samplesPerBlock);
    generator.prepare ((float) sampleRate, internalCapacity);

    repairUnitsIfNeeded();
}

// The wave replaces the content of the first two channels. With a capacity of 512, a block of 1200
// samples is rendered as 512, 512 and 176.
void WaveGenProcessor::processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();
    const auto channels = std::min (buffer.getNumChannels(), 2);

    // Blocks longer than prepared are rendered in parts, so nothing is allocated here.
    for (int offset = 0; offset < n; offset += internalCapacity)
    {
        const auto length = std::min (internalCapacity, n - offset);
        renderBlock (length);

        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, offset, internalBuffer, c, 0, length);
    }
}

juce::Component* WaveGenProcessor::createUIComponent()
{
    return new LFOUI (*this);
}

juce::AudioProcessorEditor* WaveGenProcessor::createEditor()
{
    return new LFOUI (*this);
}

//==============================================================================
void WaveGenProcessor::saveExtraState (juce::ValueTree tree)
{
    // The parameters are the truth: the generator may not have heard of a
    // change yet that the host made a moment ago.
    for (int i = 0; i < params.size(); ++i)
        applyToGenerator (i);

    generator.saveState (tree.getOrCreateChildWithName (generatorStateId, nullptr));
}

void WaveGenProcessor::loadExtraState (juce::ValueTree tree)
{
    // This goes first. Wave type, volume, pan and stereo come from the tree alone, while skew,
    // phase, tone, depth and pitch are then overwritten from the parameters. A missing child is
    // created empty, which gives loadState its fallback values.
    generator.loadState (tree.getOrCreateChildWithName (generatorStateId, nullptr));

    // A loaded state tells nobody of its values one by one (a host restoring
    // it reads them back itself): the generator takes them all here, on the
    // loading thread.
    for (int i = 0; i < params.size(); ++i)
        applyToGenerator (i);

    sendChangeMessage();
}

//==============================================================================
void WaveGenProcessor::parameterValueChanged (int index, float)
{
    // Without a play head updateFrequency would do nothing either. Saving and loading call
    // applyToGenerator directly and so pass this check by.
    if (getPlayHead() == nullptr || getParamOrNull (index) == nullptr)
        return;

    applyToGenerator (index);

    // A change message posts to the message queue: never from the audio thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
        sendChangeMessage();
}

void WaveGenProcessor::applyToGenerator (int index)
{
    auto* p = getParamOrNull (index);
    if (p == nullptr)
        return;

    const auto value = p->getRealValue();

    switch (index)
    {
        case freqIndex:
            updateFrequency();
            break;

        case warpIndex:
            generator.skew = value / 100.0f;
            break;

        case phaseIndex:
            // Degrees to radians: 90 becomes about 1.571. The generator glides to the new angle
            // while it runs.
            generator.setPhaseAngleTarget (value / 180.0f * juce::MathConstants<float>::pi);
            break;

        case toneIndex:
            // Hard sync acts only while the tone and master rates differ. With Tone and Pitch
            // Offset both at 0 the two ratios are 1, and the wave runs unsynced.
            generator.hardSync = true;
            generator.setToneInterval (value);
            // setToneInterval stores just a ratio; the rates take it in when setFrequency runs
            // again.
            updateFrequency();
            break;

        case toneDepthIndex:
            generator.blepOvertoneDepth = value;
            break;

        case pitchOffsetIndex:
        {
            // Keeps the tone-to-master interval; the rates follow at the next update.
            const auto interval = generator.getToneInterval();
            // The interval had to be read before this store, as it is derived from both ratios.
            // With an interval of 7 and an offset of 12, the master ratio becomes 2 and the tone
            // ratio 2^(19/12), about 2.997, still 7 semitones apart.
            generator.masterPitchOffset = std::pow (2.0f, value / 12.0f);
            generator.toneOffset = std::pow (2.0f, (interval + value) / 12.0f);
            break;
        }

        // "Amp" lands here: renderBlock fetches it through getAmplitude.
        default:
            break;
    }
}

void WaveGenProcessor::repairUnitsIfNeeded()
{
    auto* freq = getParamOrNull (freqIndex);
    auto* vo = freq != nullptr ? freq->getValueObject() : nullptr;
    if (vo == nullptr || classify (*vo) != FrequencyUnits::unknown)
        return;

    // The 0.5 below is a position in the range, not a number of measures; in the beat range from
    // createParameters that position is half a measure.
    freq->setUnits ("meas");
    freq->setValueNormalised (0.5f, false, 0.0);
}

void WaveGenProcessor::updateFrequency() noexcept
{
    const auto sampleRate = sharedData->sampleRate.load();
    // Returning early leaves the generator at its previous rates.
    if (sampleRate == 0.0 || getPlayHead() == nullptr)
        return;

    auto* freq = getParamOrNull (freqIndex);
    auto* vo = freq != nullptr ? freq->getValueObject() : nullptr;
    if (vo == nullptr)
        return;

    const auto v = (double) vo->getValue();
    const auto& transport = sharedData->playHead;
    const auto tempo = transport.getBpm();
    const auto beats = (double) transport.getTimeSigNumerator();

    double hz = 0.0;
    switch (classify (*vo))
    {
        case FrequencyUnits::measures:     hz = measuresToHz (v, tempo, beats); break;
        case FrequencyUnits::hertz:        hz = v; break;
        case FrequencyUnits::seconds:      hz = 1.0 / v; break;
        case FrequencyUnits::milliseconds: hz = 1000.0 / v; break;

        case FrequencyUnits::semitones:
        {
            const auto range = vo->getCurrentBounds();
            // A range that starts at or below 0 and ends at 24 or less holds offsets from note 60;
            // otherwise the value is itself a note number. An offset of 9 gives note 69, 440 Hz.
            // Adding 60 before truncating makes negative fractions round down: -0.5 gives 59.
            const auto note = range.start <= 0.0f && range.end <= 24.0f ? std::trunc (v + 60.0) : std::trunc (v);
            hz = 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
            break;
        }

        case FrequencyUnits::unknown:
            // On other threads the units stay as they are and the rate below stands in for them.
            if (juce::MessageManager::existsAndIsCurrentThread())
                repairUnitsIfNeeded();
            hz = measuresToHz (0.5, tempo, beats);
            break;
    }

    // jlimit would let a NaN through, so it is stopped here and the old rate stays. An infinite
    // rate, as from 0 seconds, is clamped to the maximum instead.
    if (std::isnan (hz))
        return;

    hz = juce::jlimit ((double) minimumHz, (double) maximumHz, hz);
    // The generator counts in radians per sample: 1 Hz at 48000 Hz is about 0.000131.
    generator.setFrequency ((float) (hz / sampleRate * twoPi));
}

void WaveGenProcessor::syncPhaseToHost (const juce::AudioPlayHead::PositionInfo& position) noexcept
{
    auto* freq = getParamOrNull (freqIndex);
    auto* vo = freq != nullptr ? freq->getValueObject() : nullptr;
    if (! position.getIsPlaying() || vo == nullptr || classify (*vo) != FrequencyUnits::measures)
        return;

    // The clamped beat count serves both the bar fraction and the bar length,
    // so the two always describe the same bar.
    const auto signature = position.getTimeSignature();
    const auto beats = (double) juce::jlimit (2, 20, signature.hasValue() ? signature->numerator : 4);

    const auto bpm = position.getBpm();
    double fraction = 0.0;
    if (! (bpm.hasValue() && *bpm == 0.0))
    {
        const auto ppq = position.getPpqPosition().orFallback (0.0);
        // At 4 beats a position of 9 quarter notes leaves 1, a quarter of the bar. Positions
        // before zero give a negative remainder and count as the bar's start.
        fraction = std::fmod (ppq, beats) / beats;
        if (fraction < 0.0 || fraction >= 1.0)
            fraction = 0.0;
    }

    const auto tempo = bpm.hasValue() && *bpm > 0.0 ? *bpm : defaultTempo;
    const auto sampleRate = sharedData->sampleRate.load();

    // Samples since the bar began, times radians per sample, plus the phase offset. At 48000 Hz,
    // 120 bpm and 4 beats a bar has 96000 samples; a quarter of it at 1 Hz is 24000 samples, or
    // half a turn.
    const auto target = std::fmod (sampleRate * beats * 60.0 / tempo * fraction * (double) generator.rate.load()
                                       + (double) generator.getPhaseAngleTarget(),
                                   twoPi);
    const auto current = std::fmod ((double) generator.phase.load(), twoPi);

    // advance can only go forward, so a target behind the current phase is sought one turn later:
    // from 6.0 to 1.0 is about 1.283.
    auto d = target - current;
    if (d < 0.0)
        d += twoPi;

    const auto master = (double) generator.masterRate.load();
    if (! (master > 0.0))
        return;

    // The cap bounds the display loop that advance runs on the audio thread.
    generator.advance ((int) std::trunc (std::min (d / master, (double) maximumAlignmentSamples)));
}

void WaveGenProcessor::renderBlock (int n) noexcept
{
    updateFrequency();

    const auto position = sharedData->playHead.getPosition();
    const auto bpm = position.hasValue() ? position->getBpm() : juce::Optional<double>();

    if (! bpm.hasValue() || *bpm != lastTempo)
    {
        updateFrequency();
        lastTempo = bpm.orFallback (defaultTempo);
    }

    const auto playing = position.hasValue() && position->getIsPlaying();
    // Alignment happens only on the change from stopped to playing. A block without a position
    // counts as stopped.
    if (playing && ! wasPlaying)
        syncPhaseToHost (*position);
    wasPlaying = playing;

    // processAudio keeps n within the prepared capacity, so this resize reuses the memory.
    // Clearing is needed because the generator adds to the buffer; it also sets the flag tested
    // below, which tells whether anything was written.
    internalBuffer.setSize (2, n, true, true, true);
    internalBuffer.clear();
    generator.renderBlock (internalBuffer, n);

    const auto a = getAmplitude();
    if (! internalBuffer.hasBeenCleared())
    {
        if (juce::approximatelyEqual (lastAmplitude, a))
            internalBuffer.applyGain (lastAmplitude);
        else
            internalBuffer.applyGainRamp (0, n, lastAmplitude, a);
    }
    // Stored after silent blocks as well, so the next ramp starts from the latest value. The
    // initial 0 makes the first audible block fade in.
    lastAmplitude = a;
}

float WaveGenProcessor::getAmplitude() const noexcept
{
    auto* amp = getParamOrNull (ampIndex);
    auto* vo = amp != nullptr ? amp->getValueObject() : nullptr;
    if (vo == nullptr)
        return 0.0f;

    float a = 0.0f;
    // In decibels, -6 gives about 0.5, and -100 or less is silence. In other units the position in
    // the range is the gain, so 50 of 0..100 gives 0.5.
    if (vo->hasUnits ("dB"))
    {
        const auto db = vo->getValue();
        a = db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
    }
    else
    {
        a = amp->getNormalisedValue();
    }

    return juce::jlimit (0.0f, 1.0f, a);
}
