#pragma once

#include "core/InternalPlugin.h"
#include "dsp/AudioFifo.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <vector>

/** The spectrum analyser as an internal processor named "FFT Processor".

    On the audio thread it only measures the level and queues the first
    channel's samples into a lock-free FIFO that is sized once, at
    construction, for the largest transform. The transform, the window and the
    mel band sums run on the thread that asks for a spectrum (the view's, on
    the message thread); that side, and size changes, share one lock that the
    audio thread never takes. The transform size follows the sample rate so
    that one spectrum covers at least a tenth of a second. */
class FFTProcessor : public InternalPlugin
{
public:
    static constexpr int defaultFftSize = 2048;
    static constexpr int minimumFftSize = 64;
    static constexpr int maximumFftSize = 65536;
    static constexpr float silenceLevel = 0.00001f;

    FFTProcessor();
    ~FFTProcessor() override;

    const juce::String getName() const override { return "FFT Processor"; }

    void prepareAudio (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    juce::Component* createUIComponent() override;
    void releaseResources() override {}

    /** Sets the transform size to the smallest power of two at or above the
        request (kept within minimumFftSize .. maximumFftSize) and drops the
        queued samples. Not for the audio thread. */
    void setFftSize (int requestedSize);
    int getFftSize() const noexcept { return fftSize.load (std::memory_order_relaxed); }

    /** The latest bandCount mel bands (log10 (1 + weighted magnitude sum)),
        from the oldest fftSize queued samples when that many are queued.
        The array stays valid until the next call. Not for the audio thread. */
    const float* getMelSpectrum (int bandCount);

    /** Fills bandCount triangular mel bands between lowMel and highMel from
        the spectrum of the latest transform. */
    void melBands (float* output, int bandCount, double sampleRate, float lowMel, float highMel) const;

    /** How many times getMelSpectrum ran the transform. */
    int getTransformCount() const noexcept { return transforms; }

    /** Samples queued for the next spectrum: at most 2 x fftSize - 1. */
    int getNumQueued() const noexcept { return sampleFifo.getNumReady(); }

    /** Views that show the analyser count themselves in while they exist.
        With none counted in, the product's audio road skips the analyser:
        nothing would read the level, the time or the queued samples. Any
        thread; real-time safe. */
    void addReader() noexcept { readers.fetch_add (1, std::memory_order_acq_rel); }
    void removeReader() noexcept { readers.fetch_sub (1, std::memory_order_acq_rel); }
    bool hasReaders() const noexcept { return readers.load (std::memory_order_acquire) > 0; }

    bool isSignalPresent() const noexcept { return signalPresent.load (std::memory_order_relaxed); }
    juce::uint32 getLastBlockTime() const noexcept { return lastBlockTime.load (std::memory_order_relaxed); }

private:
    // Consumer side: guarded by analysisLock.
    juce::CriticalSection analysisLock;
    std::unique_ptr<juce::dsp::FFT> transform;
    std::vector<float> workBuffer, window, scratch, magnitudes, output;

    /** What the output was last computed for from the scratch as it is now;
        nothing yet after a change of size. */
    struct Analysis
    {
        int bands = -1;
        double sampleRate = 0.0;
        bool operator== (const Analysis&) const = default;
    };
    Analysis analysed;
    int transforms = 0;

    // Shared with the audio thread.
    AudioFifo sampleFifo;
    std::atomic<int> fftSize { 0 };
    std::atomic<bool> signalPresent { false };
    std::atomic<juce::uint32> lastBlockTime { 0 };
    std::atomic<int> readers { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFTProcessor)
};
