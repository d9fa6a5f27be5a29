/*
 * Drives an LFO processor through its parameters, the host transport and the sample rate, then
 * checks the rate, phase and block of the wave generator inside it. Sample rate and transport sit
 * in shared data that the fixture reaches through its own processor; processors created inside a
 * test see the same values, so the fixture sets them before each test and puts them back
 * afterwards. A processor also needs a play head attached before it passes frequency and parameter
 * changes on to its generator. Rates are in radians per sample, and phases are compared around the
 * circle.
 */
#include "dsp/WaveGenProcessor.h"
#include "support/HostHarness.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    // Reports whatever was last put in info. It serves as the short-lived source for syncFromHost
    // and as the head attached to the processors; in the second role its info stays at the
    // defaults, because the tempo and position under test come from the shared data.
    struct HostHead : juce::AudioPlayHead
    {
        PositionInfo info;
        juce::Optional<PositionInfo> getPosition() const override { return info; }
    };

    juce::AudioPlayHead::PositionInfo position (double bpm, int numerator, double ppq, bool playing)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, 4 });
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }

    // Gives the generator's unit, radians per sample: 1 Hz at 48000 samples per second is about
    // 0.000131.
    float rateFor (double hz) { return (float) (hz / sampleRate * twoPi); }

    /** The circular distance between two phases. */
    double phaseDistance (double a, double b)
    {
        // fmod keeps the sign of its first argument, hence the abs around it. The shorter way
        // round is then the smaller of d and what is left of the circle: phases 0.1 and 6.2 give d
        // = 6.1, and a distance of about 0.18.
        const auto d = std::abs (std::fmod (a - b, twoPi));
        return std::min (d, twoPi - d);
    }

    class WaveGenProcessorTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            p.setPlayHead (&head);
            shared().sampleRate = sampleRate;
            setTransport (position (120.0, 4, 0.0, true));
        }

        void TearDown() override
        {
            // Without this, a tempo or a sample rate of 0 set by one test could still be in the
            // shared data when the next one starts.
            setTransport (position (120.0, 4, 0.0, true));
            shared().sampleRate = 44100.0;
        }

        MySharedData& shared() { return p.getSharedData(); }

        void setTransport (const juce::AudioPlayHead::PositionInfo& info)
        {
            HostHead host;
            host.info = info;
            shared().playHead.syncFromHost (&host);
        }

        ParameterValueObject& valueObject (int index) { return *p.params[index]->getValueObject(); }

        /** "Freq" in the given units and value, bypassing the range. */
        void setFreq (const juce::String& units, float value)
        {
            // Measures are selected through the beat quantisation, other units by name. The value
            // goes in last, so that it counts in the unit just chosen; it may lie outside the
            // range, such as 440 Hz where the range ends at 10.
            auto& vo = valueObject (WaveGenProcessor::freqIndex);
            if (units == "meas")
                p.params[WaveGenProcessor::freqIndex]->setBeatQuantisation (3);
            else
                vo.setUnits (units);
            vo.setValue (value);
        }

        WaveGenProcessor p;
        HostHead head;
    };
}

//==============================================================================
TEST_F (WaveGenProcessorTest, IdentityAndParameters)
{
    EXPECT_EQ (p.getName(), "LFO");
    juce::PluginDescription d;
    p.fillInPluginDescription (d);
    EXPECT_EQ (d.uniqueId, 9);
    EXPECT_FALSE (p.loadsDefaultPreset);
    EXPECT_FALSE (p.mainInstance);
    EXPECT_EQ (p.intPlugEnabled.getRealValue(), 1.0f);
    EXPECT_EQ (p.generator.renderMode.load(), (int) WaveGenerator::bandLimited);
    EXPECT_EQ (p.generator.getWaveType(), (int) WaveGenerator::sine);
    EXPECT_EQ (p.getParameters().size(), WaveGenProcessor::numParameters);

    // The rows must stand in the order of the parameter indices, since row i is checked against
    // params[i]. defaultValue is a position from 0 to 1 (1.0 for Amp's 100 %, 0.5 for the middle
    // of -180 to 180), whereas value is in the parameter's units and is what a new processor
    // starts with.
    struct Row { const char* id; const char* name; juce::String units; float start, end, skew; bool integerOnly; float defaultValue, value; };
    const std::vector<Row> rows {
        { "Freq", "Freq", "Hz", 0.1f, 10.0f, 0.5f, false, 0.5f, 1.0f },
        { "Amp", "Amp", "%", 0.0f, 100.0f, 1.0f, false, 1.0f, 100.0f },
        { "Warp", "Skew", "%", -100.0f, 100.0f, 1.0f, false, 0.5f, 0.0f },
        { "Phase", "Phase", juce::CharPointer_UTF8 ("\xc2\xb0"), -180.0f, 180.0f, 1.0f, true, 0.5f, 0.0f },
        { "Tone", "Tone", "", 0.0f, 24.0f, 1.0f, true, 0.0f, 0.0f },
        { "ToneDepth", "Tone Depth", "", 4.0f, 128.0f, 0.5f, true, 0.5f, 4.0f },
        { "PitchOffset", "Pitch Offset", "semis", -24.0f, 24.0f, 1.0f, true, 0.5f, 0.0f },
    };

    for (int i = 0; i < (int) rows.size(); ++i)
    {
        const auto& r = rows[(size_t) i];
        auto* param = p.params[i];
        auto& vo = valueObject (i);
        SCOPED_TRACE (r.id);

        EXPECT_EQ (param->identifier.toString(), juce::String (r.id));
        // The length passed in does not cut the name: "Pitch Offset" has 12 characters and is
        // expected whole.
        EXPECT_EQ (param->getName (10), juce::String (r.name));
        EXPECT_EQ (vo.getUnits(), r.units);
        EXPECT_EQ (vo.unquantised.fullRange->start, r.start);
        EXPECT_EQ (vo.unquantised.fullRange->end, r.end);
        EXPECT_EQ (vo.unquantised.currentRange.load().end, r.end);
        EXPECT_EQ (vo.unquantised.fullRange->skew, r.skew);
        EXPECT_EQ (vo.integerOnly, r.integerOnly);
        EXPECT_EQ (vo.getDefaultValue(), r.defaultValue);
        EXPECT_EQ (vo.getValue(), r.value);
    }

    const auto& beat = valueObject (0).beat;
    EXPECT_TRUE (beat.capable);
    EXPECT_EQ (beat.fullRange->start, 1.0f / 64.0f);
    EXPECT_EQ (beat.fullRange->end, 2.0f);
    EXPECT_NEAR (beat.fullRange->convertFrom0to1 (0.5f), 0.5f, 1.0e-4f) << "half a measure at the middle";
}

TEST_F (WaveGenProcessorTest, FrequencyInEveryUnit)
{
    // A rangeEnd of 0 leaves the parameter's range alone; it matters only in the semitone rows.
    struct Case { juce::String units; float value; double bpm; int beats; float rangeEnd; double hz; };
    // One measure at 120 bpm in 4/4 lasts 4 * 60 / 120 = 2 seconds, so 0.5 Hz; 90 bpm in 3/4 gives
    // the same. Zero measures must not divide by zero: the expected rate is that of 128 measures,
    // 0.5 / 128. Hz values are held between 0.001 and 20000. With a range ending at 24, semitones
    // count from middle C, so 0 is 261.63 Hz; with one ending at 48 or 127 they are note numbers,
    // so 60 is that same pitch.
    const std::vector<Case> cases {
        { "meas", 1.0f, 120.0, 4, 0.0f, 0.5 },
        { "meas", 0.5f, 120.0, 4, 0.0f, 1.0 },
        { "meas", 0.0f, 120.0, 4, 0.0f, 0.00390625 },
        { "meas", 1.0f, 90.0, 3, 0.0f, 0.5 },
        { "meas", 0.25f, 140.0, 7, 0.0f, 140.0 / (7.0 * 60.0) / 0.25 },
        { "Hz", 4.0f, 120.0, 4, 0.0f, 4.0 },
        { "Hz", 30000.0f, 120.0, 4, 0.0f, 20000.0 },
        { "Hz", 0.0001f, 120.0, 4, 0.0f, 0.001 },
        { "sec", 2.0f, 120.0, 4, 0.0f, 0.5 },
        { "ms", 250.0f, 120.0, 4, 0.0f, 4.0 },
        { "semis", 0.0f, 120.0, 4, 24.0f, 261.6255653 },
        { "semis", 60.0f, 120.0, 4, 48.0f, 261.6255653 },
        { "semis", 69.0f, 120.0, 4, 127.0f, 440.0 },
    };

    for (const auto& c : cases)
    {
        WaveGenProcessor lfo;
        lfo.setPlayHead (&head);
        setTransport (position (c.bpm, c.beats, 0.0, false));

        auto& vo = *lfo.params[0]->getValueObject();
        if (c.units == "meas")
            lfo.params[0]->setBeatQuantisation (3);
        else
            vo.setUnits (c.units);
        if (c.rangeEnd != 0.0f)
            vo.setCurrentRange (-24.0f, c.rangeEnd);
        vo.setValue (c.value);

        lfo.updateFrequency();
        // Comparing the ratio with 1 makes the tolerance relative, so the slowest case is checked
        // as strictly as the one at 20000 Hz.
        EXPECT_NEAR (lfo.generator.rate.load() / rateFor (c.hz), 1.0, 1.0e-5) << c.units << " " << c.value;
        EXPECT_EQ (lfo.generator.masterRate.load(), lfo.generator.rate.load());
    }

    EXPECT_DOUBLE_EQ (measuresToHz (1.0, 0.0, 0.0), 0.5) << "tempo 0 counts as 120, beats 0 as 4";
}

TEST_F (WaveGenProcessorTest, FrequencyStaysWithoutPlayHeadOrSampleRate)
{
    p.updateFrequency();
    const auto before = p.generator.rate.load();
    // A rate above 0 is needed here, or the check that the old rate survives would also pass for a
    // generator that had never been given one.
    ASSERT_GT (before, 0.0f);
    setFreq ("Hz", 5.0f);

    shared().sampleRate = 0.0;
    p.updateFrequency();
    EXPECT_EQ (p.generator.rate.load(), before);

    shared().sampleRate = sampleRate;
    WaveGenProcessor headless;
    headless.updateFrequency();
    EXPECT_EQ (headless.generator.rate.load(), 0.0f);
}

TEST_F (WaveGenProcessorTest, UnreadableUnitsRunAtHalfAMeasure)
{
    // The unit name is one the processor cannot turn into a frequency. It falls back to half a
    // measure, which at 120 bpm in 4/4 lasts one second, hence 1 Hz below; the value 3 plays no
    // part.
    setFreq ("bpm", 3.0f);

    // Off the message thread nothing is renamed (that would allocate).
    std::thread ([this] { p.updateFrequency(); }).join();
    EXPECT_NEAR (p.generator.rate.load() / rateFor (1.0), 1.0, 1.0e-5);
    EXPECT_EQ (valueObject (0).getUnits(), "bpm");

    // The same call from the test's own thread, the message thread, also repairs the parameter.
    // Its unit becomes measures and its value half a measure, which sits at 0.5 in the range from
    // 1/64 to 2.
    p.updateFrequency();
    EXPECT_EQ (valueObject (0).getUnits(), "meas");
    EXPECT_NEAR (p.params[0]->getNormalisedValue(), 0.5f, 1.0e-5f);
    EXPECT_NEAR (p.generator.rate.load() / rateFor (1.0), 1.0, 1.0e-5);
}

TEST_F (WaveGenProcessorTest, ParameterChangesReachTheGenerator)
{
    auto change = [this] (int index, float value)
    {
        // The value is stored first and the callback then made by hand, so the result can be
        // checked at once without running the message loop.
        p.params[index]->getValueObject()->setValue (value);
        p.parameterValueChanged (index, p.params[index]->getNormalisedValue());
    };

    change (WaveGenProcessor::warpIndex, 50.0f);
    EXPECT_FLOAT_EQ (p.generator.skew.load(), 0.5f);

    change (WaveGenProcessor::phaseIndex, 90.0f);
    EXPECT_FLOAT_EQ (p.generator.getPhaseAngleTarget(), juce::MathConstants<float>::halfPi);

    // Switched off beforehand to show that changing the tone switches hard sync back on. Twelve
    // semitones are a ratio of 2^(12/12) = 2, which multiplies the master rate.
    p.generator.hardSync = false;
    change (WaveGenProcessor::toneIndex, 12.0f);
    EXPECT_TRUE (p.generator.hardSync.load());
    EXPECT_FLOAT_EQ (p.generator.toneOffset.load(), 2.0f);
    EXPECT_FLOAT_EQ (p.generator.rate.load(), 2.0f * p.generator.masterRate.load());

    change (WaveGenProcessor::toneDepthIndex, 64.0f);
    EXPECT_EQ (p.generator.blepOvertoneDepth.load(), 64.0f);

    // With a tone of 7 already in place, the pitch offset must renew the tone ratio as well: it
    // becomes 2 * 2^(7/12), about 2.997, and not just 2^(7/12).
    change (WaveGenProcessor::toneIndex, 7.0f);
    change (WaveGenProcessor::pitchOffsetIndex, 12.0f);
    EXPECT_FLOAT_EQ (p.generator.masterPitchOffset.load(), 2.0f);
    EXPECT_NEAR (p.generator.toneOffset.load(), 2.0f * std::pow (2.0f, 7.0f / 12.0f), 1.0e-5f);

    WaveGenProcessor headless;
    headless.params[WaveGenProcessor::warpIndex]->getValueObject()->setValue (50.0f);
    // 0.75 is the normalised form of 50 in the range from -100 to 100.
    headless.parameterValueChanged (WaveGenProcessor::warpIndex, 0.75f);
    EXPECT_EQ (headless.generator.skew.load(), 0.0f) << "ignored without a play head";
}

TEST_F (WaveGenProcessorTest, AmplitudeScalesTheRenderedWave)
{
    struct Case { juce::String units; float value; float gain; };
    const auto centre = std::pow (10.0f, -3.0f / 20.0f); // the generator's pan law

    // Percentages scale linearly, while decibels go through 10^(dB / 20), so -6 dB gives 0.501187.
    // At -100 dB the wave is expected to be silent.
    for (const auto& c : std::vector<Case> { { "%", 50.0f, 0.5f }, { "%", 100.0f, 1.0f }, { "dB", -6.0f, 0.501187f }, { "dB", -100.0f, 0.0f } })
    {
        WaveGenProcessor lfo;
        lfo.setPlayHead (&head);
        lfo.prepareToPlay (sampleRate, 256);
        setFreq ("Hz", 5.0f);
        auto& amp = *lfo.params[WaveGenProcessor::ampIndex]->getValueObject();
        amp.setUnits (c.units);
        amp.setValue (c.value);

        lfo.renderBlock (256); // ramps from silence
        lfo.renderBlock (256);

        // The generator's block holds the wave before any gain, so each output sample must equal
        // it times the pan gain of about 0.708 times the amplitude. This holds from the second
        // block on, once the ramp has ended.
        const auto& block = lfo.generator.getBlock();
        for (int i = 0; i < 256; i += 17)
            ASSERT_NEAR (lfo.getInternalBuffer().getSample (0, i), block[(size_t) i] * centre * c.gain, 1.0e-5f) << c.units << c.value;
        EXPECT_NEAR (lfo.lastAmplitude, c.gain, 1.0e-5f);
    }
}

TEST_F (WaveGenProcessorTest, TransportStartAlignsThePhaseWithTheBar)
{
    // Quarter note 6 in 4/4 at 120 bpm: two beats (48000 samples) into the bar.
    struct Case { float measures; bool capped; };

    // A cycle lasts 6000 and 12000 samples in the first two rows, and the phase lands where 48000
    // samples from the bar line put it. In the capped rows it lasts 96000 and 192000; there the
    // phase moves on by just 15000 samples' worth, about 0.98 rad for one measure, instead of
    // jumping the whole way.
    for (const auto& c : std::vector<Case> { { 1.0f / 16.0f, false }, { 1.0f / 8.0f, false }, { 1.0f, true }, { 2.0f, true } })
    {
        WaveGenProcessor lfo;
        lfo.setPlayHead (&head);
        lfo.params[0]->setBeatQuantisation (3);
        lfo.params[0]->getValueObject()->setValue (c.measures);
        lfo.updateFrequency();

        const auto rate = (double) lfo.generator.rate.load();
        const auto before = (double) lfo.generator.phase.load();
        lfo.syncPhaseToHost (position (120.0, 4, 6.0, true));
        const auto after = (double) lfo.generator.phase.load();

        if (c.capped)
            EXPECT_NEAR (phaseDistance (after, before + 15000.0 * rate), 0.0, rate) << c.measures;
        else
            EXPECT_NEAR (phaseDistance (after, std::fmod (48000.0 * rate, twoPi)), 0.0, rate) << c.measures;
    }

    // In Hz nothing is aligned.
    setFreq ("Hz", 2.0f);
    p.updateFrequency();
    const auto before = p.generator.phase.load();
    p.syncPhaseToHost (position (120.0, 4, 6.0, true));
    EXPECT_EQ (p.generator.phase.load(), before);
}

TEST_F (WaveGenProcessorTest, AlignmentRunsOnceWhenTheTransportStarts)
{
    p.prepareToPlay (sampleRate, 128);
    setFreq ("meas", 1.0f / 8.0f);
    // The first block has to run with the transport stopped, so that the next one sees a change
    // from stopped to playing.
    setTransport (position (120.0, 4, 0.0, false));

    juce::AudioBuffer<float> block (2, 128);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    EXPECT_FALSE (p.wasPlaying);

    setTransport (position (120.0, 4, 6.0, true));
    p.processBlock (block, midi);
    const auto rate = (double) p.generator.rate.load();
    EXPECT_NEAR (phaseDistance (p.generator.phase.load(), 48128.0 * rate), 0.0, rate);

    // The host position still says quarter note 6. Aligning again would put the phase back at
    // 48128 samples, 128 short of the expected 48256 and well outside the tolerance of two
    // samples.
    p.processBlock (block, midi);
    EXPECT_NEAR (phaseDistance (p.generator.phase.load(), 48256.0 * rate), 0.0, 2.0 * rate) << "running on, not realigned";
}

TEST_F (WaveGenProcessorTest, TempoChangeFollowsThroughTheNextBlock)
{
    p.prepareToPlay (sampleRate, 128);
    setFreq ("meas", 1.0f);

    juce::AudioBuffer<float> block (2, 128);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    EXPECT_EQ (p.lastTempo, 120.0);
    EXPECT_NEAR (p.generator.rate.load() / rateFor (0.5), 1.0, 1.0e-5);

    // Nothing but processBlock runs after the tempo change, so the block itself must notice it. At
    // 60 bpm a 4/4 measure lasts 4 seconds, hence 0.25 Hz.
    setTransport (position (60.0, 4, 0.0, true));
    p.processBlock (block, midi);
    EXPECT_EQ (p.lastTempo, 60.0);
    EXPECT_NEAR (p.generator.rate.load() / rateFor (0.25), 1.0, 1.0e-5);
}

TEST_F (WaveGenProcessorTest, GeneratorStateTravelsInItsOwnChild)
{
    // The wave type travels in the generator's child; what has a parameter
    // follows the parameter, which the state restores before the child.
    p.generator.setWaveType (WaveGenerator::square);
    p.params[WaveGenProcessor::warpIndex]->setRealValue (25.0f);

    juce::ValueTree state ("state");
    p.saveExtraState (state);
    const auto child = state.getChildWithName ("WaveGenProcessor");
    ASSERT_TRUE (child.isValid());
    EXPECT_EQ ((int) child.getProperty ("waveType"), (int) WaveGenerator::square);
    EXPECT_EQ ((double) child.getProperty ("skew"), 0.25) << "the parameter's value, though the generator had not heard of it";

    WaveGenProcessor restored;
    // Stands for the parameter restore that comes before the child is loaded; the generator's skew
    // is then cleared to show that loading sets it.
    restored.params[WaveGenProcessor::warpIndex]->setRealValue (25.0f);
    restored.generator.skew = 0.0f;
    restored.loadExtraState (state);
    EXPECT_EQ (restored.generator.getWaveType(), (int) WaveGenerator::square);
    EXPECT_EQ (restored.generator.skew.load(), 0.25f);

    juce::ValueTree bare ("state");
    // Without a child the wave type returns to a sine, but the tone depth comes from the
    // parameter, which is 4 here, and not from the generator's own default of 64.
    restored.loadExtraState (bare);
    EXPECT_EQ (restored.generator.getWaveType(), (int) WaveGenerator::sine);
    EXPECT_EQ (restored.generator.blepOvertoneDepth.load(), restored.params[WaveGenProcessor::toneDepthIndex]->getRealValue());
    EXPECT_TRUE (bare.getChildWithName ("WaveGenProcessor").isValid()) << "the missing child is created";
}

TEST_F (WaveGenProcessorTest, ProcessBlockPlaysTheWaveAndAllocatesNothing)
{
    p.prepareToPlay (sampleRate, 256);
    setFreq ("Hz", 440.0f);
    p.generator.setWaveType (WaveGenerator::sawUp);

    // The block is four times the prepared length, so one call has to cope with more samples than
    // it was prepared for.
    juce::AudioBuffer<float> block (2, 1024);
    juce::MidiBuffer midi;
    block.clear();
    p.processBlock (block, midi);
    p.processBlock (block, midi);

    EXPECT_GT (block.getMagnitude (0, 0, 1024), 0.5f);
    for (int i = 0; i < 1024; i += 31)
        EXPECT_EQ (block.getSample (0, i), block.getSample (1, i)) << "mono wave, centred";

    // The probe starts after two full blocks, so first-use work is not counted. The views refer to
    // the existing channel memory, and their lengths alternate between 256 and 1024.
    const RealtimeProbe probe;
    for (int i = 0; i < 20; ++i)
    {
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, 0, i % 2 == 0 ? 256 : 1024);
        p.processBlock (view, midi);
    }
    EXPECT_EQ (probe.allocations(), 0);
}

TEST_F (WaveGenProcessorTest, SharedParametersReachTheGeneratorOnTheMessageThread)
{
    // A product exposes the LFO's parameters through entries that share their values.
    MidiParam warp ("LFO Warp", p.params[WaveGenProcessor::warpIndex]);
    MidiParam phase ("LFO Phase", p.params[WaveGenProcessor::phaseIndex]);

    std::thread ([&] { warp.setRealValue (50.0f); phase.setRealValue (-90.0f); }).join(); // host automation
    EXPECT_EQ (p.generator.skew.load(), 0.0f) << "nothing happens on the audio thread";

    // Runs the message loop on this thread, which is when the values set by the other thread reach
    // the generator: 50 % becomes 0.5 and -90 degrees becomes minus half pi.
    pumpMessages (100);
    EXPECT_FLOAT_EQ (p.generator.skew.load(), 0.5f);
    EXPECT_FLOAT_EQ (p.generator.getPhaseAngleTarget(), -juce::MathConstants<float>::halfPi);
}
