/*
 * Loads the plug-in bundle into the test process and drives it as a host would, and runs JUCE's
 * message loop by hand. After construction, isLoaded() must be true before the other calls, since
 * plugin() dereferences the instance unchecked. prepare() must then succeed before process(),
 * which also moves the play head the plug-in reads.
 */
#include "support/HostHarness.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace juce
{
    // JUCE's Linux message loop; used here so that tests can run posted calls.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    // Sleeps only when the queue is empty, so waiting messages run back to back without a busy
    // loop in between.
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    // The condition is tested before the clock, so one that already holds gives true even with a
    // timeout of 0.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

juce::File HostHarness::bundle()
{
    // Another build's bundle (the release build, say) can be put under the
    // same tests: FENDRIL_BUNDLE=/path/to/BV\ Fendril.vst3
    if (const auto* other = std::getenv ("FENDRIL_BUNDLE"); other != nullptr && *other != 0)
        return juce::File (juce::String::fromUTF8 (other));

    return juce::File (FENDRIL_TEST_BUNDLE);
}

HostHarness::HostHarness (double rate, int block)
    : sampleRate (rate), blockSize (block)
{
    hosted = HostedPlugin::load (bundle(), sampleRate, blockSize, error);
}

HostHarness::~HostHarness()
{
    // Loading may have failed, and then there is nothing to release.
    if (hosted != nullptr)
    {
        plugin().releaseResources();
        hosted.reset();
    }
}

bool HostHarness::prepare (int numChannels)
{
    auto& p = plugin();
    const auto set = juce::AudioChannelSet::canonicalChannelSet (numChannels);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    // A refused layout returns before the play head is set and prepareToPlay() runs, so the
    // plug-in must not be processed after false.
    if (! p.setBusesLayout (layout))
        return false;

    p.setPlayHead (&playHead);
    // Set before prepareToPlay(), so the processor's own getSampleRate() and getBlockSize() are
    // already right inside it.
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
    return true;
}

void HostHarness::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    plugin().processBlock (buffer, midi);
    // Moved on after the block, so the plug-in sees the position of the block's first sample: 0,
    // then 512, then 1024 for blocks of 512.
    playHead.samples += buffer.getNumSamples();
}

void HostHarness::process (juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    process (buffer, midi);
}

void HostHarness::setBypassed (bool bypassed)
{
    if (auto* bypass = plugin().getBypassParameter())
        bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
}

juce::MemoryBlock HostHarness::getState()
{
    juce::MemoryBlock block;
    plugin().getStateInformation (block);
    return block;
}

void HostHarness::setState (const juce::MemoryBlock& state)
{
    plugin().setStateInformation (state.getData(), (int) state.getSize());
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostHarness::TestPlayHead::getPosition() const
{
    PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setTimeInSamples (samples);
    info.setTimeInSeconds ((double) samples / 48000.0);
    info.setPpqPosition ((double) samples / 48000.0 * bpm / 60.0);
    info.setPpqPositionOfLastBarStart (0.0);
    info.setIsPlaying (playing);
    return info;
}
