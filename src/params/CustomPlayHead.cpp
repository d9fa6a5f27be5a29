/*
 * Keeps the transport in separate atomic fields that either advance() or syncFromHost() writes,
 * and getPosition() gathers them into one PositionInfo. A field can be absent: getPosition() then
 * leaves it out, while the plain getters fall back to 120 bpm, position 0 and a numerator of 4.
 */
#include "params/CustomPlayHead.h"

CustomPlayHead::CustomPlayHead()
{
    // The sample and second counters stay absent until the first advance() or a host position that
    // carries them.
    sigNumerator.set (4);
    sigDenominator.set (4);
    setFrameRate (juce::AudioPlayHead::fps30);
    bpm.set (120.0);
    ppqPosition.set (0.0);
    ppqLastBar.set (0.0);
}

void CustomPlayHead::setFrameRate (juce::AudioPlayHead::FrameRate rate) noexcept
{
    // The base rate also marks whether a frame rate is known at all, so clearing it alone hides
    // the other two fields.
    frameRateBase.set (rate.getBaseRate());
    frameRatePullDown.set (rate.isPullDown());
    frameRateDrop.set (rate.isDrop());
}

juce::Optional<juce::AudioPlayHead::PositionInfo> CustomPlayHead::getPosition() const
{
    PositionInfo info;

    if (sigNumerator.present.load (std::memory_order_relaxed))
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { sigNumerator.getOr (4), sigDenominator.getOr (4) });

    if (const auto base = frameRateBase.get())
        info.setFrameRate (juce::AudioPlayHead::FrameRate()
                               .withBaseRate (*base)
                               .withPullDown (frameRatePullDown.getOr (false))
                               .withDrop (frameRateDrop.getOr (false)));

    info.setBpm (bpm.get());
    info.setPpqPosition (ppqPosition.get());
    info.setPpqPositionOfLastBarStart (ppqLastBar.get());
    info.setTimeInSamples (timeInSamples.get());
    info.setTimeInSeconds (timeInSeconds.get());
    info.setIsPlaying (playing.load (std::memory_order_relaxed));
    info.setIsRecording (recording.load (std::memory_order_relaxed));
    info.setIsLooping (looping.load (std::memory_order_relaxed));
    return info;
}

double CustomPlayHead::getBpm() const noexcept            { return bpm.getOr (120.0); }
double CustomPlayHead::getPpqPosition() const noexcept    { return ppqPosition.getOr (0.0); }
int CustomPlayHead::getTimeSigNumerator() const noexcept  { return sigNumerator.getOr (4); }

void CustomPlayHead::setBpm (float newBpm) noexcept
{
    bpm.set ((double) newBpm);
}

void CustomPlayHead::advance (int numSamples, float sampleRate) noexcept
{
    jassert (sampleRate > 0.0f);
    // Written as a negation so that a NaN rate is refused as well as zero and negative ones.
    if (! (sampleRate > 0.0f))
        return;

    playing.store (true, std::memory_order_relaxed);

    // The sum is formed in single precision, as the transport always has.
    const auto samples = (juce::int64) ((float) timeInSamples.getOr (0) + (float) numSamples);
    timeInSamples.set (samples);

    const auto previous = ppqPosition.getOr (0.0);
    // Holds the position before this step, so the distance covered by the block is the difference
    // between the two.
    lastPpq.store (previous, std::memory_order_relaxed);

    constexpr float oneOverSixty = 0.016666668f;
    // Quarter notes covered by the block: 480 samples at 48000 Hz and 120 bpm give 480 * 2 / 48000
    // = 0.02.
    const auto increment = (float) numSamples * ((float) getBpm() * oneOverSixty * (1.0f / sampleRate));
    ppqPosition.set (previous + (double) increment);

    // Derived from the whole sample count, not accumulated: 96000 samples at 48000 Hz are 2
    // seconds.
    timeInSeconds.set ((double) ((float) samples / sampleRate));
}

void CustomPlayHead::syncFromHost (juce::AudioPlayHead* host)
{
    if (host == nullptr)
        return;

    const auto position = host->getPosition();
    if (! position.hasValue())
        return;

    // A missing time signature or tempo keeps the last known one, whereas a missing frame rate or
    // time is cleared further down.
    if (const auto sig = position->getTimeSignature())
    {
        sigNumerator.set (sig->numerator);
        sigDenominator.set (sig->denominator);
    }

    bpm.set (position->getBpm().orFallback (getBpm()));

    playing.store (position->getIsPlaying(), std::memory_order_relaxed);
    recording.store (position->getIsRecording(), std::memory_order_relaxed);
    looping.store (position->getIsLooping(), std::memory_order_relaxed);

    // Without a host position the ppq stays where it is (inside a host that is
    // always the last synchronised value).
    const auto ppq = position->getPpqPosition().orFallback (getPpqPosition());
    ppqPosition.set (ppq);
    // After a sync both positions are equal, unlike after advance(), where this one trails by a
    // block.
    lastPpq.store (ppq, std::memory_order_relaxed);

    ppqLastBar.set (position->getPpqPositionOfLastBarStart().orFallback (0.0));

    if (const auto rate = position->getFrameRate())
        setFrameRate (*rate);
    else
        frameRateBase.clear();

    if (const auto seconds = position->getTimeInSeconds())
        timeInSeconds.set (*seconds);
    else
        timeInSeconds.clear();

    // Once cleared, a later advance() counts samples from 0 again.
    if (const auto samples = position->getTimeInSamples())
        timeInSamples.set (*samples);
    else
        timeInSamples.clear();
}
