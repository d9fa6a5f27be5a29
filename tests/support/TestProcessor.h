/*
 * Fills in the base plug-in's hooks with small versions that a test can steer and observe. The
 * test sets the gain and the delay of the settings job, and reads back counts of blocks and resets
 * and the preset names asked for. The counts, the delay and the running flag are atomic, so a test
 * may use them while another thread works; the gain and the name list are not.
 */
#pragma once

#include "core/InternalPlugin.h"

#include <atomic>

/** A product for tests of the base processor: its audio hook inverts the
    signal (so wet and dry differ) and its settings job can be made slow. */
class TestProcessor : public InternalPlugin
{
public:
    explicit TestProcessor (bool isMain = true, int channels = 2)
        : InternalPlugin (BusesProperties()
                              .withInput ("In", juce::AudioChannelSet::canonicalChannelSet (channels), true)
                              .withOutput ("Out", juce::AudioChannelSet::canonicalChannelSet (channels), true))
    {
        mainInstance = isMain;
        params.add (new MidiParam (&intPlugEnabled));
        params.add (new MidiParam (&mix));
        registerParameters();
        setPlayHead (&playHead);
    }

    ~TestProcessor() override
    {
        /* Done here and not left to the base destructor, because a running job uses this class's
           loadSettings and members, which are gone by then. */
        closeWindows();
        stopLoadSaveThread();
    }

    const juce::String getName() const override { return "Test"; }

    void prepareAudio (double, int) override {}

    void processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        ++blocksProcessed;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), produce, buffer.getNumSamples());
    }

    juce::Component* createUIComponent() override { return new juce::Component(); }

    void loadSettings() override
    {
        settingsJobRunning = true;
        /* Uses the delay up in steps of 5 ms: 12 takes three sleeps and ends at -3, so the next
           job is not held up unless the test sets it again. A request to exit cuts the wait short,
           but the base load below still runs. */
        while (settingsJobMs > 0 && ! juce::Thread::currentThreadShouldExit())
        {
            juce::Thread::sleep (5);
            settingsJobMs -= 5;
        }
        InternalPlugin::loadSettings();
        settingsJobRunning = false;
    }

    bool loadPresetByName (const juce::String& name) override
    {
        /* Noted before the base tries to load it, so names that fail are listed too. */
        presetRequests.add (name);
        return InternalPlugin::loadPresetByName (name);
    }

    void reset() override { ++resets; }

    struct FixedPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            return info;
        }
    } playHead;

    /* Gain applied to each sample: -1 turns 0.25 into -0.25, and 0 gives silence. */
    float produce = -1.0f;
    std::atomic<int> blocksProcessed { 0 }, resets { 0 }, settingsJobMs { 0 };
    std::atomic<bool> settingsJobRunning { false };
    juce::StringArray presetRequests;
};
