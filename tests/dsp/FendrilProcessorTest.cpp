/*
 * Runs the filter processor as a host would: prepare it, wait for its settings job, set parameters
 * by index or load a state, then push blocks through and look at the sound, the filter design or
 * the last cutoff. Parameter changes show in the design and the cutoff once a block has run, which
 * is why tests run one before they read. Further tests cover what the processor shares with its
 * embedded LFO and analyser. Several set a second thread against the audio or host thread to check
 * that values, blocks and allocation counts hold.
 */
#include "dsp/FendrilProcessor.h"
#include "core/Shared.h"
#include "params/ParameterHostNotifier.h"
#include "support/HostHarness.h"
#include "support/RealtimeProbe.h"
#include "support/WaitUntilIdle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    struct Fixture
    {
        Fixture()
        {
            p.setPlayHead (&head);
            p.prepareToPlay (48000.0, 512);

            // Preparing starts the settings job; blocks are silent until it ends.
            waitUntilIdle (p);
        }

        // Takes the block by value, so the caller's buffer stays as it was and the filtered copy
        // is returned.
        juce::AudioBuffer<float> run (juce::AudioBuffer<float> block)
        {
            juce::MidiBuffer midi;
            p.processBlock (block, midi);
            return block;
        }

        juce::AudioBuffer<float> sine (int channels, double frequency, int n = 512)
        {
            juce::AudioBuffer<float> b (channels, n);
            // The phase moves on once per sample frame, so all channels carry the same value. It
            // also carries over between calls, which makes consecutive blocks one unbroken tone
            // even when the frequency changes; a restart at zero would put clicks into the
            // measurements.
            for (int i = 0; i < n; ++i, phase += juce::MathConstants<double>::twoPi * frequency / 48000.0)
                for (int c = 0; c < channels; ++c)
                    b.setSample (c, i, (float) (0.5 * std::sin (phase)));
            return b;
        }

        // Declared before p, so the play head outlives the processor that was given its address.
        struct Head : juce::AudioPlayHead
        {
            juce::Optional<PositionInfo> getPosition() const override { PositionInfo i; i.setBpm (120.0); return i; }
        } head;

        FendrilProcessor p;
        double phase = 0.0;
    };
}

namespace
{
    // The cutoff as the audio road has always computed it with "LFO %" at 0: the
    // mel scale's forward position of "Freq", taken back to Hz by the other mel
    // conversion, which does not undo it exactly.
    float cutoffAsBefore (float freqHz)
    {
        const auto hz = juce::jlimit (20.0f, 20000.0f, freqHz);
        const auto position = juce::jlimit (0.0f, 1.0f, convertSpectrumNormalized_Mel (20.0f, 20000.0f, hz));
        return convertSpectrumFullRange_Mel (20.0f, 20000.0f, position);
    }
}

TEST (FendrilProcessor, TheCutoffForStoredStatesAndHostValuesIsWhatItWas)
{
    Fixture f;

    // Stored states hold "Freq" in Hz.
    for (const auto hz : { 20.0f, 100.0f, 499.99994f, 1000.0f, 8000.1f, 19990.0f, 20000.0f })
    {
        juce::MemoryBlock saved;
        {
            // The source is destroyed before the state is loaded; what reaches f.p comes from the
            // saved bytes.
            FendrilProcessor source;
            source.getParam (2)->setRealValue (hz);
            source.getParam (5)->setRealValue (0.0f); // "LFO %": no swing
            source.getStateInformation (saved);
        }

        f.p.setStateInformation (saved.getData(), (int) saved.getSize());
        // Loading ends some time after the call, for the processor and for its LFO. A block run
        // before both are idle could still use the settings of the previous round.
        waitUntilIdle (f.p);
        waitUntilIdle (f.p.getLfoProcessor());
        ASSERT_EQ (f.p.getParam (2)->getRealValue(), hz);
        f.run (f.sine (2, 440.0, 64));
        EXPECT_EQ (f.p.getLastCutoff(), cutoffAsBefore (hz)) << hz;
    }

    // Host values: the host's position becomes Hz as it always did.
    for (const auto x : { 0.0f, 0.1520931f, 0.5f, 0.8123f, 1.0f })
    {
        f.p.getParameters()[2]->setValue (x);
        f.run (f.sine (2, 440.0, 64));
        EXPECT_EQ (f.p.getLastCutoff(), cutoffAsBefore (convertSpectrumFullRange_Mel (20.0f, 20000.0f, x))) << x;
        EXPECT_NEAR (f.p.getParameters()[2]->getValue(), x, 1.0e-6f) << "the host reads back what it set";
    }
}

TEST (FendrilProcessor, HostParametersAndTheFirstDesign)
{
    FendrilProcessor p;
    const juce::StringArray names { "Enabled", "Mix", "Freq", "Res", "LFO Freq", "LFO %", "Warp", "Phase" };
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (p.getParameters()[i]->getName (20), names[i]);

    const auto design = p.getFilterCopy();
    EXPECT_EQ (design.getType(), RbjType::lowPass);
    // Compared loosely, as 8000.1 has no exact float.
    EXPECT_NEAR (design.getParam (1), 8000.1, 1e-2);
    EXPECT_EQ (design.getParam (2), 1.0);
    EXPECT_EQ (p.getFilterType(), 1);
}

TEST (FendrilProcessor, ResDrivesTheThirdParameterOfEachDesign)
{
    Fixture f;
    auto* res = f.p.getParam (3);

    f.p.setFilterType (6);
    // For a shelf, Res drives the gain: full scale is 24 dB, and the middle, tested next, is 0 dB.
    res->setValueNormalised (1.0f, false, 0.0);
    f.run (f.sine (2, 100.0));
    EXPECT_EQ (f.p.getFilterCopy().getParam (2), 24.0) << "low shelf gain";

    res->setValueNormalised (0.5f, false, 0.0);
    f.run (f.sine (2, 100.0));
    EXPECT_NEAR (f.p.getFilterCopy().getParam (2), 0.0, 1e-4);

    f.p.setFilterType (1);
    f.run (f.sine (2, 100.0));
    // Res stands at position 0.5 here. The switch copies its real value, 1.05, whereas the control
    // mapping used for later moves would give 2^(8 x 0.5 - 4) = 1.
    EXPECT_NEAR (f.p.getFilterCopy().getParam (2), 1.05, 1e-6) << "a type switch sets Q to the real value of Res";

    res->setValueNormalised (0.5f, false, 0.0);
    // The move away from 0.5 brings the control mapping back into play: 2^(3.92 - 4) is about
    // 0.946.
    res->setValueNormalised (0.49f, false, 0.0);
    f.run (f.sine (2, 100.0));
    EXPECT_NEAR (f.p.getFilterCopy().getParam (2), std::pow (2.0, 8.0 * 0.49 - 4.0), 1e-4);
}

TEST (FendrilProcessor, StateTypesOutsideTheRangeKeepTheDesign)
{
    FendrilProcessor p;
    juce::ValueTree state ("Fendril");
    state.setProperty ("filterType", 9, nullptr);
    p.loadExtraState (state);
    EXPECT_EQ (p.getFilterCopy().getType(), RbjType::allPass);

    // 12 lies past the types, so both the design and the stored number stay at 9, and a later save
    // writes 9 again.
    state.setProperty ("filterType", 12, nullptr);
    p.loadExtraState (state);
    EXPECT_EQ (p.getFilterCopy().getType(), RbjType::allPass);
    EXPECT_EQ (p.getFilterType(), 9);

    juce::ValueTree saved ("Fendril");
    p.saveExtraState (saved);
    EXPECT_EQ ((int) saved["filterType"], 9);
}

TEST (FendrilProcessor, LowPassAttenuatesAboveTheCutoff)
{
    Fixture f;
    f.p.getParam (5)->setRealValue (0.0f); // LFO amount off
    f.p.getParam (2)->setRealValue (500.0f);

    // Eight blocks, 4096 samples, let the cutoff change and the filter's own start die away before
    // the ninth is measured.
    for (int i = 0; i < 8; ++i)
        f.run (f.sine (2, 5000.0));
    const auto high = f.run (f.sine (2, 5000.0)).getRMSLevel (0, 0, 512);

    for (int i = 0; i < 8; ++i)
        f.run (f.sine (2, 100.0));
    const auto low = f.run (f.sine (2, 100.0)).getRMSLevel (0, 0, 512);

    EXPECT_LT (high, 0.02f);
    // The RMS of a sine of 0.5 is 0.354. The tolerance leaves room for the slight lift below the
    // cutoff and for a block that holds 1.07 periods instead of a whole number.
    EXPECT_NEAR (low, 0.5f / std::sqrt (2.0f), 0.02f);
}

TEST (FendrilProcessor, BlocksPlayOnceTheSettingsAreReadThoughNoMessageLoopRuns)
{
    // A host rendering offline may never run its message loop: the settings
    // wait there to be taken over, the sound does not.
    Fixture::Head head;
    FendrilProcessor p;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 512);
    // Waits for at most about two seconds, and by sleeping: pumping messages here would deliver
    // what the test wants left undelivered.
    for (int i = 0; i < 2000 && p.isLoading(); ++i)
        juce::Thread::sleep (1);
    ASSERT_FALSE (p.isLoading());

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 4; ++i)
    {
        for (int n = 0; n < 512; ++n)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, n, (float) (0.5 * std::sin (0.01 * (i * 512 + n))));
        p.processBlock (block, midi);
    }
    EXPECT_GT (block.getRMSLevel (0, 0, 512), 0.1f);
}

TEST (FendrilProcessor, MonoBlocksFilterChannelZeroOnly)
{
    Fixture f;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (f.p.setBusesLayout (mono));
    // Prepared again, because the channel layout has changed since the fixture prepared it.
    f.p.prepareToPlay (48000.0, 512);
    f.p.getParam (2)->setRealValue (200.0f);

    for (int i = 0; i < 8; ++i)
        f.run (f.sine (1, 8000.0));
    EXPECT_LT (f.run (f.sine (1, 8000.0)).getRMSLevel (0, 0, 512), 0.01f);
}

TEST (FendrilProcessor, TypeChangesAndAutomationAllocateNothingOnTheAudioThread)
{
    Fixture f;
    f.p.getAnalyser().addReader(); // the analyser's road too
    auto block = f.sine (2, 440.0);
    // Starts at -1, so a thread that ends without storing its count cannot pass as zero
    // allocations.
    long allocations = -1;
    std::atomic<bool> done { false };

    std::thread audio ([&]
    {
        juce::MidiBuffer midi;
        // Ten blocks run ahead of the probe, so one-time allocations of the first blocks are left
        // out of the count.
        for (int i = 0; i < 10; ++i)
            f.p.processBlock (block, midi);

        const RealtimeProbe probe;
        for (int i = 0; i < 2000; ++i)
        {
            f.p.getParam (2)->setValueNormalised ((float) (i % 100) / 100.0f, true, 0.0);
            f.p.getParam (3)->setValueNormalised ((float) (i % 37) / 37.0f, true, 0.0);
            f.p.processBlock (block, midi);
        }
        allocations = probe.allocations();
        // Set after the count is stored. The test reads the count after join, so a plain long is
        // enough.
        done = true;
    });

    for (int i = 0; ! done.load(); ++i)
    {
        // Goes through types 1 to 9 again and again while the other thread moves Freq and Res.
        f.p.setFilterType (1 + i % 9);
        juce::Thread::sleep (1);
    }
    audio.join();

    EXPECT_EQ (allocations, 0);
}

TEST (FendrilProcessor, TheLfoSwingsTheCutoffByThreeTenthsAroundFreq)
{
    struct Case { float freqHz; };
    // 20 Hz and 19000 Hz put the centre at or near an end of the range, where the swing has to
    // stop at the limit instead of passing it.
    for (const auto c : { Case { 1000.0f }, Case { 20.0f }, Case { 19000.0f } })
    {
        Fixture f;
        auto* freq = f.p.getParam (2);
        freq->setRealValue (c.freqHz);
        f.p.getParam (4)->setRealValue (10.0f); // a fast LFO: 10 Hz

        const auto centre = freq->getNormalisedValue();
        // Starting at the opposite ends lets the first reading replace both.
        float lowest = 1.0f, highest = 0.0f;
        // 200 blocks of 64 are 12800 samples, about 2.7 cycles at 10 Hz. With one cutoff reading
        // per block, that is 75 readings a cycle, enough to come close to both extremes.
        for (int i = 0; i < 200; ++i)
        {
            f.run (f.sine (2, 440.0, 64));
            const auto x = melSpectrumRange.convertTo0to1 (f.p.getLastCutoff());
            lowest = std::min (lowest, x);
            highest = std::max (highest, x);
        }

        // The mel pair is not exact, so the swing is compared loosely.
        EXPECT_NEAR (highest, std::min (1.0f, centre + 0.3f), 0.03f) << c.freqHz;
        EXPECT_NEAR (lowest, std::max (melSpectrumRange.convertTo0to1 (20.0f), centre - 0.3f), 0.03f) << c.freqHz;
    }
}

TEST (FendrilProcessor, AFullSpeedSweepMakesNoClicks)
{
    Fixture f;
    f.p.getParam (2)->setRealValue (1000.0f);
    f.p.getParam (3)->setValueNormalised (0.5f, false, 0.0);
    f.p.getParam (4)->setRealValue (10.0f);

    float previous = 0.0f, maxJump = 0.0f;
    for (int b = 0; b < 400; ++b)
    {
        const auto out = f.run (f.sine (2, 220.0, 128));
        for (int i = 0; i < 128; ++i)
        {
            const auto x = out.getSample (0, i);
            // The first five blocks are left out, as the filter starts from rest there. previous
            // is still updated in them, so the first jump counted is between true neighbours.
            if (b > 4)
                maxJump = std::max (maxJump, std::abs (x - previous));
            previous = x;
        }
    }

    // A 220 Hz sine of 0.5 moves by at most 0.015 per sample; a click would jump far more.
    EXPECT_LT (maxJump, 0.06f);
}

TEST (FendrilProcessor, TheNestedLfoStateTravelsWithTheHostState)
{
    juce::MemoryBlock saved;
    {
        FendrilProcessor p;
        p.getParam (4)->setRealValue (3.5f);
        p.getParam (7)->setRealValue (90.0f);
        p.getStateInformation (saved);
        // The LFO's state is the first child of the processor's own state tree.
        EXPECT_EQ (p.buildStateTree (true).getChild (0).getType().toString(), p.getLfoProcessor().getStateTag());
    }

    FendrilProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    // Messages have to be pumped for the restored values to arrive. The value itself is part of
    // the condition, so an idle moment before it arrives does not end the wait, and 400 rounds of
    // 5 ms bound it.
    for (int i = 0; i < 400 && (restored.isBusy() || restored.getLfoProcessor().isBusy() || restored.getParam (4)->getRealValue() != 3.5f); ++i)
        pumpMessages (5);

    EXPECT_FLOAT_EQ (restored.getParam (4)->getRealValue(), 3.5f);
    EXPECT_FLOAT_EQ (restored.getParam (7)->getRealValue(), 90.0f);
}

namespace
{
    /** Runs a block with MIDI (a note inside the block and one beyond its end)
        and checks that what leaves is the same on both processors. */
    void expectSameBlock (Fixture& a, Fixture& b, int block)
    {
        // Each fixture keeps its own phase, so the inputs match only if both have been given the
        // same number of blocks before.
        auto inA = a.sine (2, 440.0), inB = b.sine (2, 440.0);
        juce::MidiBuffer midiA, midiB;
        for (auto* m : { &midiA, &midiB })
        {
            m->addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 10);
            m->addEvent (juce::MidiMessage::noteOff (1, 60), 600);
        }

        a.p.processBlock (inA, midiA);
        b.p.processBlock (inB, midiB);

        // ASSERT leaves this helper alone, not the calling test, whose loop goes on with the next
        // block.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (inA.getSample (c, i), inB.getSample (c, i)) << "block " << block << ", channel " << c << ", sample " << i;

        ASSERT_EQ (midiA.getNumEvents(), midiB.getNumEvents()) << "block " << block;
        // The note-on at 10 stays; the note-off at 600 lies beyond the 512 samples and is dropped.
        ASSERT_EQ (midiA.getNumEvents(), 1) << "block " << block;
    }
}

TEST (FendrilProcessor, TheAnalyserIsFedOnlyWhileAViewReadsItAndTheBlocksStayTheSame)
{
    Fixture read, unread;
    // A fast LFO keeps the cutoff moving, so the comparison covers a filter in motion.
    for (auto* f : { &read, &unread })
        f->p.getParam (4)->setRealValue (8.0f);

    read.p.getAnalyser().addReader();
    EXPECT_TRUE (read.p.getAnalyser().hasReaders());

    for (int b = 0; b < 20; ++b)
        expectSameBlock (read, unread, b);

    // 20 blocks are 10240 samples, below the analyser's queue limit at 48 kHz, so the count shows
    // each block that was fed.
    EXPECT_EQ (read.p.getAnalyser().getNumQueued(), 20 * 512);
    EXPECT_TRUE (read.p.getAnalyser().isSignalPresent());
    EXPECT_NE (read.p.getAnalyser().getLastBlockTime(), 0u);

    EXPECT_FALSE (unread.p.getAnalyser().hasReaders());
    EXPECT_EQ (unread.p.getAnalyser().getNumQueued(), 0);
    EXPECT_FALSE (unread.p.getAnalyser().isSignalPresent());
    EXPECT_EQ (unread.p.getAnalyser().getLastBlockTime(), 0u);

    // The last view going stops the feed.
    read.p.getAnalyser().removeReader();
    expectSameBlock (read, unread, 20);
    // The count has not moved, although one more block has passed since the reader left.
    EXPECT_EQ (read.p.getAnalyser().getNumQueued(), 20 * 512);
}

TEST (FendrilProcessor, AnalyserViewsComingAndGoingOnAnotherThreadChangeNoBlock)
{
    Fixture read, unread;
    std::atomic<bool> done { false };

    std::thread views ([&]
    {
        while (! done.load())
        {
            read.p.getAnalyser().addReader();
            std::this_thread::yield();
            // Each round removes the reader it added, so none is left once the thread has ended,
            // wherever the flag catches it.
            read.p.getAnalyser().removeReader();
        }
    });

    for (int b = 0; b < 200; ++b)
        expectSameBlock (read, unread, b);

    done = true;
    views.join();
    EXPECT_FALSE (read.p.getAnalyser().hasReaders());
}

// The LFO's values are shared with the embedded LFO processor, whose own
// parameter hears of every host write. Its notification on the message thread
// must neither write its older reading back over a newer value from the host's
// thread, nor come back to the host as a change of the plug-in's own.
TEST (FendrilProcessor, HostWritesOfSharedLfoValuesStandWhileTheMessageThreadDelivers)
{
    FendrilProcessor p;
    constexpr int lfoAmpIndex = 5;
    auto& amp = *p.getParam (lfoAmpIndex);

    // Counts the changes of the shared LFO value that are reported to the host. The counter is
    // atomic because a report may come from either thread.
    struct Echoes : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            if (index == lfoAmpIndex)
                ++count;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::atomic<int> count { 0 };
    } echoes;
    p.addListener (&echoes);

    std::atomic<bool> hostDone { false };
    std::atomic<int> undone { 0 };
    std::thread host ([&]
    {
        for (int i = 0; i < 50000; ++i)
        {
            // Neighbouring values lie about half the range apart, so an older value written back
            // cannot pass for the new one within 1e-4.
            const auto v = (i % 2 == 0 ? 0.25f : 0.75f) + (float) (i % 100) * 0.001f;
            amp.setValue (v);
            if (std::abs (amp.getValue() - v) > 1.0e-4f)
                ++undone;
        }
        hostDone = true;
    });

    // The shared instance is one per process, so delivering through it here serves the processor's
    // parameters too, with the test's thread in the part of the message thread.
    const juce::SharedResourcePointer<ParameterHostNotifier> notifier;
    while (! hostDone.load())
        notifier->deliver();
    host.join();
    // Delivers what the last writes left behind, so a late echo is still counted.
    notifier->deliver();

    // The listener is destroyed before p and must be taken off first.
    p.removeListener (&echoes);
    EXPECT_EQ (undone.load(), 0) << "a value the host wrote was replaced by an older one";
    EXPECT_EQ (echoes.count.load(), 0) << "the host was told of its own writes";
    // The last round, i = 49999, is odd and ends in 99, so it wrote 0.75 + 0.099.
    EXPECT_NEAR (amp.getValue(), 0.75f + 0.099f, 1.0e-4f);
}
