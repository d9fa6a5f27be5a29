/*
 * Exercises ParameterValueObject from its static quantising functions up to its use by two threads
 * at once. Beat and pitch quantisation are modes of one object: switching between them changes the
 * active range, units and default, and moves the value into the new range. Listeners hear of
 * accepted changes on the thread that calls setValue, which is why the threaded tests add, remove
 * and reconfigure while another thread sets or reads.
 */
#include "params/ParameterValueObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
    // The count is a plain int, so read it only in tests where setValue runs on the same thread;
    // the concurrent test never looks at it.
    struct CountingListener : ParameterValueObject::Listener
    {
        int calls = 0;
        void valueObjectChanged (ParameterValueObject*) override { ++calls; }
    };
}

TEST (ParameterValueObject, QuantiseBeatTable)
{
    struct Case { double in; int type; double out; };
    // Types follow different rules. Type 3 snaps to quarters, so -0.3 gives -0.25. Type 5 does not
    // simply take the closest value: 0.7 goes to 0.75 although 2/3, which it also offers, is
    // nearer. Type 10 inverts values below 1, so 0.25 gives 4, but rounds 2.6 to 3.
    const Case cases[] = {
        { -0.3, 3, -0.25 }, { 0.003, 3, 0.0 }, { 0.75, 2, 0.75 }, { 0.3, 4, 1.0 / 3.0 },
        { 0.7, 5, 0.75 }, { 0.6, 5, 2.0 / 3.0 }, { 1.2, 5, 4.0 / 3.0 }, { 0.9, 5, 1.0 }, { 0.2, 5, 0.1875 },
        { 2.0, 1, 2.0 }, { -2.0, 1, -2.0 },
        { 3.0, 7, 4.0 }, { 0.0, 7, 2.0 }, { 1.0, 7, 2.0 },
        { 0.5, 8, 1.0 }, { 1.0, 8, 2.0 }, { 2.0, 8, 2.0 }, { 3.0, 8, 4.0 }, { 0.0, 8, 2.0 },
        { 0.25, 10, 4.0 }, { 0.5, 10, 2.0 }, { 1.0, 10, 1.0 }, { 2.6, 10, 3.0 },
        { 7.0, 11, 6.0 }, { 3.0, 11, 1.0 }, { 12.0, 11, 11.0 },
        { 2.4, 9, 2.0 }, { 2.6, 6, 3.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (ParameterValueObject::quantiseBeat (c.in, c.type), c.out, 1e-9) << c.in << " type " << c.type;

    // Type 10 has no finite answer for zero, so a caller that passes zero must be ready for
    // infinity.
    EXPECT_TRUE (std::isinf (ParameterValueObject::quantiseBeat (0.0, 10)));
}

TEST (ParameterValueObject, QuantisePitchTable)
{
    struct Case { int key, mask; double in, out; };
    // Bit n of the mask allows the pitch n semitones above the key; mask 1 passes the input
    // through, fraction included. Otherwise the pitch is floored, then moved up to the next
    // allowed semitone. With 2741 (0, 2, 4, 5, 7, 9, 11), 4.7 floors to 4 and stays, 6 moves up to
    // 7, and -1.5 floors to -2 and moves up to -1. In key 2, 0.5 floors to 0 and moves up to 1.
    const Case cases[] = {
        { 0, 1, 3.3, 3.3 },
        { 0, 2741, 4.7, 4.0 }, { 0, 2741, 6.0, 7.0 }, { 0, 2741, 11.5, 11.0 }, { 0, 2741, 12.0, 12.0 },
        { 0, 2741, -1.5, -1.0 },
        { 2, 2741, 0.5, 1.0 },
        { 0, 661, 8.0, 9.0 }, { 0, 661, 10.0, 12.0 },
        { 0, 4095, 5.9, 5.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ParameterValueObject::quantisePitch (c.key, c.mask, c.in), c.out) << c.in << " mask " << c.mask;
}

TEST (ParameterValueObject, ScaleMasksMatchTheirSemitones)
{
    const std::map<juce::String, std::vector<int>> semitones = {
        { "major", { 0, 2, 4, 5, 7, 9, 11 } }, { "minor", { 0, 2, 3, 5, 7, 8, 10 } }, { "maj pent", { 0, 2, 4, 7, 9 } },
        { "min pent", { 0, 3, 5, 7, 10 } },    { "whole tone", { 0, 2, 4, 6, 8, 10 } }, { "locrian", { 0, 2, 4, 6, 7, 9, 11 } },
        { "diminished", { 0, 2, 3, 5, 6, 8, 9, 11 } }, { "half Dim", { 0, 1, 3, 4, 6, 7, 9, 10 } },
    };

    for (const auto& scale : ParameterValueObject::scales)
    {
        const auto it = semitones.find (scale.name);
        // Scales without an entry in the map are passed over, so a new scale is checked only once
        // its semitones are listed above.
        if (it == semitones.end())
            continue;

        int mask = 0;
        for (auto s : it->second)
            mask |= 1 << s;
        EXPECT_EQ (scale.mask, mask) << scale.name;
    }

    EXPECT_EQ (ParameterValueObject::scales[0].mask, 1);
    EXPECT_STREQ (ParameterValueObject::scales[1].name, "semis");
    EXPECT_EQ (ParameterValueObject::scales[1].mask, 4095);
}

TEST (ParameterValueObject, SetValueFiltersEqualAndTinyValues)
{
    ParameterValueObject::Ptr vo (new ParameterValueObject());
    CountingListener l;
    vo->addListener (&l);

    vo->setValue (0.5f);
    EXPECT_EQ (l.calls, 1);
    const auto stamp = vo->getLastChangeMs();
    vo->setValue (0.5f);
    EXPECT_EQ (l.calls, 1);
    EXPECT_EQ (vo->getLastChangeMs(), stamp);

    // Magnitudes this small are stored as exactly zero. The NaN that follows must not reach the
    // stored value either.
    vo->setValue (5.0e-9f);
    EXPECT_EQ (vo->getValue(), 0.0f);
    vo->setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (vo->getValue(), 0.0f);

    // The listener is declared after the object and so destroyed before it; it has to be removed
    // first.
    vo->removeListener (&l);
}

TEST (ParameterValueObject, ListenersAreCalledLastAddedFirstAndOnce)
{
    ParameterValueObject::Ptr vo (new ParameterValueObject());
    std::vector<int> order;

    struct Recorder : ParameterValueObject::Listener
    {
        Recorder (std::vector<int>& o, int i) : order (o), id (i) {}
        void valueObjectChanged (ParameterValueObject*) override { order.push_back (id); }
        std::vector<int>& order;
        int id;
    } a (order, 1), b (order, 2);

    vo->addListener (&a);
    vo->addListener (&b);
    // Adding a again neither registers it twice nor moves it to the front, which would give 1, 2
    // instead of 2, 1.
    vo->addListener (&a);
    vo->addListener (nullptr);
    vo->setValue (1.0f);
    EXPECT_EQ (order, (std::vector<int> { 2, 1 }));

    vo->removeListener (&a);
    vo->removeListener (&b);
}

TEST (ParameterValueObject, QuantisationSwitchesUnitsAndClamps)
{
    ParameterValueObject::Ptr vo (new ParameterValueObject());
    vo->setUnits ("Hz");
    vo->setRangeForMode (1, { 0.25f, 4.0f });
    vo->setRangeForMode (2, { 10.0f, 40.0f });

    vo->setBeatQuantisation (3);
    EXPECT_EQ (vo->getUnits(), "meas");
    EXPECT_TRUE (vo->isBeatMode());
    EXPECT_EQ (vo->getValue(), 0.25f); // clamped into the beat range

    vo->setBeatQuantisation (0);
    EXPECT_EQ (vo->getUnits(), "Hz");
    EXPECT_FALSE (vo->isBeatMode());

    // Type 6 only turns on integerOnly and leaves beatType at 0. Going back to type 0 does not
    // clear that flag.
    vo->setBeatQuantisation (6);
    EXPECT_TRUE (vo->integerOnly);
    EXPECT_EQ (vo->beatType.load(), 0);
    vo->setBeatQuantisation (0);
    EXPECT_TRUE (vo->integerOnly);

    CountingListener l;
    vo->addListener (&l);
    vo->setPitchQuantisation (2741);
    EXPECT_TRUE (vo->isPitchMode());
    EXPECT_EQ (vo->getUnits(), "semis");
    EXPECT_EQ (vo->getValue(), 10.0f);
    EXPECT_GE (l.calls, 1);
    EXPECT_EQ (vo->beatType.load(), 0);

    // Beat and pitch quantisation exclude each other: choosing a beat type puts the mask back to
    // 1, just as choosing a scale left beatType at 0.
    vo->setBeatQuantisation (2);
    EXPECT_EQ (vo->scaleMask, 1);
    vo->removeListener (&l);
}

TEST (ParameterValueObject, ActiveDefaultFollowsBeatTypeAndScale)
{
    ParameterValueObject::Ptr vo (new ParameterValueObject());
    vo->setDefaultValue (0.3f);
    vo->setBeatQuantisation (3);
    // Goes to the default of the active quantisation, so the 0.3 set before it survives and
    // returns with type 0. No default was set for pitch, which therefore reports 0.
    vo->setDefaultValue (0.6f);
    EXPECT_EQ (vo->getDefaultValue(), 0.6f);
    vo->setBeatQuantisation (0);
    EXPECT_EQ (vo->getDefaultValue(), 0.3f);
    vo->setPitchQuantisation (4095);
    EXPECT_EQ (vo->getDefaultValue(), 0.0f);
}

TEST (ParameterValueObject, ConcurrentListenerChangesWhileTheAudioThreadCalls)
{
    ParameterValueObject::Ptr vo (new ParameterValueObject());
    std::atomic<bool> stop { false };

    std::thread audio ([&]
    {
        // The value keeps rising because setValue drops one equal to the last, and a constant
        // would stop reaching the listeners.
        float v = 0.0f;
        while (! stop.load())
            vo->setValue (v += 1.0f);
    });

    for (int round = 0; round < 2000; ++round)
    {
        auto l = std::make_unique<CountingListener>();
        vo->addListener (l.get());
        vo->removeListener (l.get());
        // Destroyed right after removal: the audio thread must never call it again.
    }

    stop = true;
    audio.join();
}

TEST (ParameterValueObject, CurrentRangeSnapsByTheFullRangesRules)
{
    // The current range keeps the full range's interval with its own ends.
    struct Case { const char* name; juce::NormalisableRange<float> full; float start, end, in; };

    const Case cases[] = {
        { "plain, inside", { 0.0f, 10.0f }, 2.0f, 8.0f, 5.5f },
        { "plain, below", { 0.0f, 10.0f }, 2.0f, 8.0f, 1.0f },
        { "plain, above", { 0.0f, 10.0f }, 2.0f, 8.0f, 9.0f },
        { "interval from the current start", { 0.0f, 10.0f, 0.5f }, 2.2f, 8.0f, 3.0f },
        { "ends crossed", { 0.0f, 10.0f }, 8.0f, 2.0f, 5.0f },
        { "skewed", { 20.0f, 20000.0f, 0.0f, 0.3f }, 200.0f, 8000.0f, 10000.0f },
    };

    for (const auto& c : cases)
    {
        ParameterValueObject vo;
        vo.setRangeForMode (ParameterValueObject::unquantisedMode, c.full);
        vo.setCurrentRange (c.start, c.end);

        // JUCE's own snapping serves as the reference. With start 2.2 and interval 0.5, 3.0 snaps
        // to 3.2, as steps count from the current start, not from 0. With the ends crossed at 8
        // and 2 the result is the start, 8. The ends are assigned directly because the range's
        // constructor asserts that they are in order.
        auto expected = c.full;
        expected.start = c.start;
        expected.end = c.end;
        EXPECT_EQ (vo.snapToCurrentRange (c.in), expected.snapToLegalValue (c.in)) << c.name;
        EXPECT_EQ (vo.getCurrentRange().start, c.start) << c.name;
        EXPECT_EQ (vo.getCurrentRange().end, c.end) << c.name;
        EXPECT_EQ (vo.getCurrentRange().interval, c.full.interval) << c.name;
    }
}

TEST (ParameterValueObject, UnitsAreSeenByTheirShortName)
{
    ParameterValueObject vo;
    EXPECT_TRUE (vo.hasUnits (""));

    vo.setUnits ("Hz");
    EXPECT_TRUE (vo.hasUnits ("Hz"));
    EXPECT_FALSE (vo.hasUnits ("H"));
    EXPECT_FALSE (vo.hasUnits ("Hz "));

    // Longer texts match no short name, however they begin.
    vo.setUnits ("semitones");
    EXPECT_FALSE (vo.hasUnits ("semitone"));
    EXPECT_EQ (vo.getUnits(), "semitones");

    vo.setRangeForMode (ParameterValueObject::beatMode, { 0.25f, 4.0f });
    vo.setBeatQuantisation (3);
    EXPECT_TRUE (vo.hasUnits ("meas"));
    // Leaving beat mode brings back the full text set earlier, not the "meas" shown meanwhile.
    vo.setBeatQuantisation (0);
    EXPECT_EQ (vo.getUnits(), "semitones");
}

TEST (ParameterValueObject, RangesAndUnitsChangedOnAnotherThreadWhileTheAudioThreadReads)
{
    // A state restored on the host's thread sets ranges, quantisation and
    // units while the audio thread snaps values and reads the units.
    ParameterValueObject vo;
    vo.setRangeForMode (ParameterValueObject::unquantisedMode, { 0.0f, 100.0f });
    vo.setRangeForMode (ParameterValueObject::beatMode, { 0.25f, 4.0f });
    vo.setRangeForMode (ParameterValueObject::pitchMode, { 0.0f, 24.0f });
    vo.setUnits ("Hz");

    std::atomic<bool> done { false };
    std::atomic<int> outside { 0 };

    std::thread audio ([&]
    {
        while (! done.load())
        {
            const auto ends = vo.getCurrentBounds();
            const auto v = vo.snapToCurrentRange (vo.quantise (50.0f));
            // The bounds and the snapped value come from separate reads, and the other thread may
            // change mode or range in between. The wide margins allow for that and catch only
            // values that no configured range could give.
            if (v < std::min (ends.start, ends.end) - 100.0f || v > 200.0f)
                outside.fetch_add (1);
            juce::ignoreUnused (vo.hasUnits ("Hz"), vo.isBeatMode());
        }
    });

    for (int i = 0; i < 2000; ++i)
    {
        // Both ends move together, from 0..60 up to 39..99, so the start stays below the end in
        // every round.
        vo.setCurrentRange ((float) (i % 40), 60.0f + (float) (i % 40));
        vo.setBeatQuantisation (i % 3 == 0 ? 3 : 0);
        vo.setPitchQuantisation (i % 5 == 0 ? 2741 : 1);
        vo.setUnits (i % 2 == 0 ? "Hz" : "kHz");
        vo.setBaseKey (i % 12);
    }

    done = true;
    audio.join();
    EXPECT_EQ (outside.load(), 0);
}
