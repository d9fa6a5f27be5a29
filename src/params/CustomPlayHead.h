#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The process-wide transport: tempo, time signature, musical position and play
    state that every processor and widget reads.

    The main instance updates it once per block, either from the host's position
    (syncFromHost) or, without a host position, by advancing it itself. Every
    field is its own relaxed atomic, so readers on any thread see whole values
    (a reader of several fields may mix two neighbouring blocks). */
class CustomPlayHead : public juce::AudioPlayHead,
                       public juce::ChangeBroadcaster
{
public:
    CustomPlayHead();

    juce::Optional<PositionInfo> getPosition() const override;

    double getBpm() const noexcept;
    double getPpqPosition() const noexcept;
    int getTimeSigNumerator() const noexcept;
    double getLastPpq() const noexcept { return lastPpq.load (std::memory_order_relaxed); }

    void setBpm (float bpm) noexcept;

    /** Runs the transport on its own for numSamples at sampleRate (> 0). */
    void advance (int numSamples, float sampleRate) noexcept;

    /** Copies the host's position; a host without a position changes nothing. */
    void syncFromHost (juce::AudioPlayHead* host);

private:
    template <typename T>
    struct Field
    {
        std::atomic<T> value {};
        std::atomic<bool> present { false };

        void set (T v) noexcept { value.store (v, std::memory_order_relaxed); present.store (true, std::memory_order_relaxed); }
        void clear() noexcept { present.store (false, std::memory_order_relaxed); }
        juce::Optional<T> get() const noexcept
        {
            if (present.load (std::memory_order_relaxed))
                return value.load (std::memory_order_relaxed);
            return {};
        }
        T getOr (T fallback) const noexcept { return present.load (std::memory_order_relaxed) ? value.load (std::memory_order_relaxed) : fallback; }
    };

    Field<int> sigNumerator, sigDenominator;
    Field<int> frameRateBase;
    Field<bool> frameRatePullDown, frameRateDrop;
    Field<double> bpm, ppqPosition, ppqLastBar, timeInSeconds;
    Field<juce::int64> timeInSamples;
    std::atomic<bool> playing { true }, recording { false }, looping { false };
    std::atomic<double> lastPpq { 0.0 };

    void setFrameRate (juce::AudioPlayHead::FrameRate) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomPlayHead)
};
