/*
 * Covers one MidiParam: its names, the conversions between normalised, real and text values, its
 * ranges, saved state, learn modes and use from two threads. A normalised value passes through
 * inversion, the current range and quantisation to become the real value, and getValue converts
 * that result back, so it need not equal what was written. The ranges and step flags sit in a
 * ParameterValueObject, which parameters can share and which can be swapped while in use. The
 * thread tests let one thread write without a pause while the other swaps that object or changes
 * the ranges, or they count allocations.
 */
#include "params/MidiParam.h"
#include "params/ParameterHostNotifier.h"
#include "support/HostHarness.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    std::unique_ptr<MidiParam> makeParam (const juce::String& id, float start, float end)
    {
        return std::make_unique<MidiParam> (id, juce::NormalisableRange<float> (start, end));
    }
}

TEST (MidiParam, IdentityFromIdentifierAndName)
{
    auto p = makeParam ("Cut-off Freq!", 0.0f, 1.0f);
    // The dash, the space and the exclamation mark are dropped from the identifier, while the
    // parameter ID keeps the text as given. CutoffFreq has exactly ten characters, so a limit of
    // 10 does not cut it.
    EXPECT_EQ (p->identifier.toString(), "CutoffFreq");
    EXPECT_EQ (p->getName (10), "CutoffFreq");
    EXPECT_EQ (p->getParameterID(), "Cut-off Freq!");
    EXPECT_EQ (p->getVersionHint(), 828);

    // The cast selects the constructor that takes another parameter; with null there is no value
    // object to share and the identifier is none.
    MidiParam named ((MidiParam*) nullptr);
    EXPECT_EQ (named.identifier.toString(), "none");
    // With an empty display name the name falls back to the identifier.
    named.displayName = {};
    EXPECT_EQ (named.getName (10), "none");
    named.displayName = "none";
    // The first display name also sets the identifier, because that is still none. The second
    // leaves it alone: state is stored under the identifier, so a later rename must not change it.
    named.setDisplayName ("Two Words");
    EXPECT_EQ (named.identifier.toString(), "TwoWords");
    named.setDisplayName ("Other");
    EXPECT_EQ (named.identifier.toString(), "TwoWords");

    auto shared = std::make_unique<MidiParam> ("LFO Amp", p.get());
    // Built from another parameter, it shares that one's value object but has an identifier of its
    // own.
    EXPECT_EQ (shared->getValueObject(), p->getValueObject());
    EXPECT_EQ (shared->identifier.toString(), "LFOAmp");
}

TEST (MidiParam, NormalisedToRealPathTable)
{
    struct Case
    {
        const char* name;
        float start, end;
        std::function<void (MidiParam&)> setup;
        // The value written, the real value it gives, and what getValue returns afterwards.
        float normalised, real, valueBack;
    };

    // Inverted, 0.25 gives 10 - 2.5 = 7.5 and reads back as 0.25. With bounds 2 to 8, 0 is held at
    // 2, which is 0.2 of the full range. Whole numbers go toward zero: 0.685 * 20 - 10 = 3.7
    // becomes 3, or 13/20 = 0.65, and -3.7 becomes -3, or 7/20 = 0.35. The beat case moves 0.3 * 4
    // = 1.2 to 1, and the pitch case moves 0.25 * 24 = 6 to 7.
    const Case cases[] = {
        { "plain", 0.0f, 10.0f, [] (MidiParam&) {}, 0.25f, 2.5f, 0.25f },
        { "inverted", 0.0f, 10.0f, [] (MidiParam& p) { p.inverted = true; }, 0.25f, 7.5f, 0.25f },
        { "current range bounds", 0.0f, 10.0f, [] (MidiParam& p) { p.getValueObject()->setCurrentRange (2.0f, 8.0f); }, 0.0f, 2.0f, 0.2f },
        { "integer only", -10.0f, 10.0f, [] (MidiParam& p) { p.getValueObject()->integerOnly = true; }, 0.685f, 3.0f, 0.65f },
        { "integer only negative", -10.0f, 10.0f, [] (MidiParam& p) { p.getValueObject()->integerOnly = true; }, 0.315f, -3.0f, 0.35f },
        { "beat quantised", 0.0f, 4.0f, [] (MidiParam& p) { p.setRangeForMode (1, { 0.0f, 4.0f }); p.setBeatQuantisation (3); }, 0.3f, 1.0f, 0.25f },
        { "pitch quantised", 0.0f, 24.0f, [] (MidiParam& p) { p.setRangeForMode (2, { 0.0f, 24.0f }); p.setPitchQuantisation (2741); }, 0.25f, 7.0f, 7.0f / 24.0f },
    };

    for (const auto& c : cases)
    {
        auto p = makeParam ("p", c.start, c.end);
        c.setup (*p);
        p->setValueNormalised (c.normalised, false, 0.0);
        EXPECT_NEAR (p->getRealValue(), c.real, 1e-5f) << c.name;
        EXPECT_NEAR (p->getValue(), c.valueBack, 1e-5f) << c.name;
    }
}

TEST (MidiParam, RealValuesAndHostWrites)
{
    auto p = makeParam ("p", 0.0f, 10.0f);
    p->inverted = true;
    // Inversion acts on the normalised side alone: a real value of 3 reads back as 3, not 7.
    p->setRealValue (3.0f);
    EXPECT_FLOAT_EQ (p->getRealValue(), 3.0f);

    p->inverted = false;
    p->setValueNormalised (0.5f, false, 0.0);
    const auto stamp = p->lastChangeMs.load();
    // The stamp counts milliseconds, so without the pause a new stamp could equal the old one and
    // hide a write.
    juce::Thread::sleep (2);
    p->setValue (0.5f); // what the host already sees: nothing happens
    EXPECT_EQ (p->lastChangeMs.load(), stamp);
    // Unlike setValue, this call does not skip a value that is already set, so the stamp moves.
    p->setValueNormalised (0.5f, true, 0.0);
    EXPECT_NE (p->lastChangeMs.load(), stamp);
}

TEST (MidiParam, SetRangeReplacesOrKeepsTheFullRange)
{
    auto p = makeParam ("p", 0.0f, 10.0f);
    // -5 lies below the old start of 0, so the call replaces the full range.
    p->setRange (-5.0f, 5.0f);
    EXPECT_EQ (p->getFullRange().start, -5.0f);
    EXPECT_EQ (p->getFullRange().end, 5.0f);

    // 2 to 4 fits inside -5 to 5, so the full range stays, the current range narrows, and the
    // value is pulled up to the new start of 2.
    p->setRange (2.0f, 4.0f);
    EXPECT_EQ (p->getFullRange().start, -5.0f);
    EXPECT_EQ (p->getFullRange().end, 5.0f);
    EXPECT_EQ (p->getCurrentRangeStart(), 2.0f);
    EXPECT_EQ (p->getRealValue(), 2.0f);

    p->setRange (2.0f, 8.0f); // beyond the full range: replaces it
    EXPECT_EQ (p->getFullRange().start, 2.0f);

    auto unit = makeParam ("u", 0.0f, 1.0f);
    // One end outside is enough: 0.1 fits in 0 to 1 but 2 does not.
    unit->setRange (0.1f, 2.0f);
    EXPECT_EQ (unit->getFullRange().end, 2.0f);
}

TEST (MidiParam, TextRoundTripTable)
{
    struct Case { float start, end; const char* units; const char* text; };
    const Case cases[] = { { 20.0f, 20000.0f, "Hz", "440" }, { 0.0f, 100.0f, "%", "37.5" }, { -24.0f, 24.0f, "dB", "-6" },
                           { 0.0f, 1.0f, "", "0.25" }, { 0.1f, 2.0f, "", "1.5" } };

    for (const auto& c : cases)
    {
        auto p = makeParam ("p", c.start, c.end);
        p->setUnits (c.units);
        EXPECT_EQ (p->getLabel(), c.units);

        const auto n = p->getValueForText (c.text);
        // Without skew the result is the linear share of the range: for -6 in -24 to 24 it is
        // 18/48 = 0.375.
        EXPECT_NEAR (n, (juce::String (c.text).getFloatValue() - c.start) / (c.end - c.start), 1e-5f) << c.text;
        // A length of 0 does not cut the text short, so the number comes back to within 0.001.
        EXPECT_NEAR (p->getText (n, 0).getFloatValue(), juce::String (c.text).getFloatValue(), 1e-3f) << c.text;
    }

    auto skewed = makeParam ("s", 20.0f, 20000.0f);
    skewed->setSkewForMidpoint (6000.0f);
    // The skew is ln 0.5 / ln ((6000 - 20) / 19980) = 0.5746, the exponent that puts 6000 at 0.5.
    EXPECT_NEAR (skewed->getFullRange().skew, 0.5746f, 1e-4f);
    EXPECT_NEAR (skewed->getText (skewed->getValueForText ("6000"), 0).getFloatValue(), 6000.0f, 0.5f);
    EXPECT_NEAR (skewed->getValueForText ("6000"), 0.5f, 1e-4f);
}

TEST (MidiParam, DefaultValueIsGivenToTheHostInNormalisedTerms)
{
    auto p = makeParam ("p", 20.0f, 20000.0f);
    p->setSkewForMidpoint (6000.0f);
    p->setDefaultValue (0.5f); // a linear proportion: 10010 Hz

    // The host works with the skewed scale, where 10010 lies at 0.5 to the power 0.5746 = 0.671,
    // so handing it the plain 0.5 would mean 6000 Hz.
    const auto hostDefault = p->getDefaultValue();
    EXPECT_NEAR (p->getFullRange().convertFrom0to1 (hostDefault), 10010.0f, 1.0f);

    // Resetting through the state (no stored value) lands exactly on it.
    p->setValueNormalised (0.1f, false, 0.0);
    juce::ValueTree state ("state");
    state.getOrCreateChildWithName ("p", nullptr);
    p->loadValueObjectState (state);
    EXPECT_NEAR (p->getValue(), hostDefault, 1e-6f);
}

TEST (MidiParam, StateKindsRoundTrip)
{
    for (const int kind : { 0, 1, 2 })
    {
        auto source = makeParam ("Freq", 20.0f, 20000.0f);
        source->stateKind = kind;
        source->setUnits ("Hz");
        source->setRangeForMode (1, { 0.25f, 4.0f });
        source->getValueObject()->setCurrentRange (100.0f, 5000.0f);
        source->setRealValue (440.0f);
        // Set after the real value, so the 440 stays as it is. The flag travels with the settings,
        // and for each kind the 440 must still come back in an inverted target.
        source->inverted = true;

        juce::ValueTree settings ("settings");
        source->saveState (settings);
        juce::ValueTree hostState ("state");
        source->saveValueObjectState (hostState);

        // The target starts with no units and its full range from 20, so a start of 100 or the
        // unit Hz can have come only from the loaded state.
        auto target = makeParam ("Freq", 20.0f, 20000.0f);
        target->stateKind = kind;
        target->setRangeForMode (1, { 0.25f, 4.0f });
        target->loadState (settings);
        EXPECT_TRUE (target->inverted) << kind;
        target->loadValueObjectState (hostState);

        EXPECT_FLOAT_EQ (target->getRealValue(), 440.0f) << kind;
        // Kind 2 stores neither the current range nor the units, so the start stays at 20 and the
        // units stay empty.
        EXPECT_EQ (target->getCurrentRangeStart(), kind == 2 ? 20.0f : 100.0f) << kind;
        EXPECT_EQ (target->getUnits(), kind == 2 ? juce::String() : juce::String ("Hz")) << kind;

        // The settings tree nests the value state under the parameter's child for kinds 1 and 2.
        EXPECT_EQ (settings.getChildWithName ("Freq").getChildWithName ("Freq").hasProperty ("value"), kind != 0) << kind;
    }
}

TEST (MidiParam, QIndexRulesOnLoad)
{
    struct Case { const char* name; const char* units; bool keeps; };
    // The stored beat index 3 is kept for the parameter in Hz and falls to 0 for the one in
    // percent and for the two Mix names without units.
    const Case cases[] = { { "Rate", "Hz", true }, { "Amount", "%", false }, { "Mix", "", false }, { "DryMix", "", false } };

    for (const auto& c : cases)
    {
        auto p = makeParam (c.name, 0.0f, 4.0f);
        p->setUnits (c.units);
        p->setRangeForMode (1, { 0.0f, 4.0f });

        juce::ValueTree state ("state");
        auto child = state.getOrCreateChildWithName (p->identifier, nullptr);
        child.setProperty ("value", 1.0, nullptr);
        child.setProperty ("QIndex", 3, nullptr);
        child.setProperty ("units", c.units, nullptr);
        p->loadValueObjectState (state);

        EXPECT_EQ (p->getValueObject()->beatType.load(), c.keeps ? 3 : 0) << c.name;
    }
}

TEST (MidiParam, MissingValueResetsToDefaultAndDisablesTheLfo)
{
    auto p = makeParam ("p", 0.0f, 1.0f);
    p->setDefaultValue (0.25f);
    p->getAutomator()->setEnabled (true);
    EXPECT_TRUE (p->isAutomated());

    // The state has no child for this parameter at all. That counts as a missing value: the
    // default comes back and the automation goes off, so nothing is left over from before the
    // load.
    juce::ValueTree state ("state");
    p->loadValueObjectState (state);
    EXPECT_FALSE (p->isAutomated());
    EXPECT_FLOAT_EQ (p->getRealValue(), 0.25f);
}

TEST (MidiParam, LearnModes)
{
    auto p = makeParam ("p", 0.0f, 1.0f);
    p->learnMode = MidiParam::toggleMode;
    // In toggle mode 0 does nothing, so a release does not flip the value; 0.3 flips it just as
    // 1.0 does, and the size of the value does not matter.
    p->handleMidiValue (0.0f, 0.0);
    EXPECT_EQ (p->getRealValue(), 0.0f);
    p->handleMidiValue (0.3f, 0.0);
    EXPECT_EQ (p->getRealValue(), 1.0f);
    p->handleMidiValue (1.0f, 0.0);
    EXPECT_EQ (p->getRealValue(), 0.0f);

    p->learnMode = MidiParam::momentaryMode;
    // Two keys drive one momentary parameter, which stays at 1 as long as either is held and so
    // has to remember each key's state from block to block.
    p->addMapEntry (MidiMapEntry (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), {}));
    p->addMapEntry (MidiMapEntry (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 127), {}));

    const auto play = [&p] (const juce::MidiMessage& m)
    {
        juce::MidiBuffer in, out;
        in.addEvent (m, 0);
        p->processMidi (in, out, {}, p->getValue());
    };

    play (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
    play (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 127));
    play (juce::MidiMessage::noteOff (1, 60));
    EXPECT_EQ (p->getRealValue(), 1.0f) << "the other key is still down";
    play (juce::MidiMessage::noteOff (1, 62));
    EXPECT_EQ (p->getRealValue(), 0.0f);
}

TEST (MidiParam, RebindingWhileTheAudioThreadWritesIsSafe)
{
    auto p = makeParam ("p", 0.0f, 1.0f);
    std::atomic<bool> stop { false };

    std::thread audio ([&]
    {
        float v = 0.0f;
        while (! stop.load())
        {
            // Climbs in steps of 0.01 and starts again above 0.9, so each write brings a new
            // value.
            v = v > 0.9f ? 0.0f : v + 0.01f;
            p->setValueNormalised (v, true, 0.0);
            juce::ignoreUnused (p->getValue(), p->getNormalisedValue());
        }
    });

    for (int i = 0; i < 500; ++i)
    {
        // The local pointer holds the new object while it is handed over and lets go at the end of
        // the round. The audio thread may still be using the object from the round before, which
        // has to outlive that use.
        ParameterValueObject::Ptr fresh (new ParameterValueObject());
        p->setValueObject (fresh.get());
    }

    stop = true;
    audio.join();
}

TEST (MidiParam, AudioThreadWritesAllocateNothing)
{
    auto p = makeParam ("p", 20.0f, 20000.0f);
    p->setUnits ("Hz");

    // Starts at -1, so the check for 0 also fails if the thread never reached its count.
    long allocations = -1;
    std::thread audio ([&]
    {
        p->setValueNormalised (0.1f, true, 0.0); // first write: thread-local set-up
        const RealtimeProbe probe;
        for (int i = 0; i < 1000; ++i)
        {
            // Gestures are inside the counted loop, because off the message thread they are
            // deferred, and queueing them must not allocate either.
            p->beginGesture();
            p->setValueNormalised ((float) (i % 100) / 100.0f, true, 0.0);
            p->handleMidiValue ((float) (i % 7) / 7.0f, 0.0);
            p->endGesture();
        }
        allocations = probe.allocations();
    });
    audio.join();

    EXPECT_EQ (allocations, 0);
}

TEST (MidiParam, SwitchesAndWholeNumberRangesReportTheirSteps)
{
    auto toggle = makeParam ("Toggle", 0.0f, 1.0f);
    toggle->getValueObject()->isSwitch = true;
    EXPECT_TRUE (toggle->isBoolean());
    EXPECT_TRUE (toggle->isDiscrete());
    EXPECT_EQ (toggle->getNumSteps(), 2);

    // The host is told of two states; what it sends is stored as before.
    toggle->setValue (0.3f);
    EXPECT_FLOAT_EQ (toggle->getRealValue(), 0.3f);

    auto degrees = makeParam ("Degrees", -180.0f, 180.0f);
    degrees->getValueObject()->integerOnly = true;
    EXPECT_FALSE (degrees->isBoolean());
    // Both ends count: 180 - (-180) + 1 = 361.
    EXPECT_EQ (degrees->getNumSteps(), 361);

    // Every step a host can send lands on its own whole number, even where the
    // range's arithmetic falls a hair short of it (92 / 360 gave -87.99999).
    for (int k = 0; k <= 360; ++k)
    {
        const auto x = (float) k / 360.0f;
        degrees->setValue (x);
        // Dropping the fraction of -87.99999 would give -87, a whole step off, so a value this
        // close to a whole number has to land on it.
        EXPECT_EQ (degrees->getRealValue(), (float) (k - 180)) << k;
        // Reading back gives exactly the value sent, so the host sees no change of its own
        // setting.
        EXPECT_EQ (degrees->getValue(), x) << k;
    }

    // Between steps the value still goes toward zero.
    degrees->setValueNormalised (0.253f, false, 0.0); // -88.92
    EXPECT_EQ (degrees->getRealValue(), -88.0f);

    struct Case { float start, end; float skew; };
    for (const auto c : { Case { 0.0f, 1.0f, 1.0f }, Case { 0.0f, 100.0f, 1.0f }, Case { 4.0f, 128.0f, 0.5f } })
    {
        // The interval is 0, so the range itself has no steps and the parameter can become
        // discrete only through integerOnly.
        auto plain = std::make_unique<MidiParam> ("Plain", juce::NormalisableRange<float> (c.start, c.end, 0.0f, c.skew));
        EXPECT_FALSE (plain->isDiscrete()) << c.end;
        EXPECT_FALSE (plain->isBoolean()) << c.end;
        plain->getValueObject()->integerOnly = true;
        // On 4 to 128 with skew 0.5, the middle 0.5 means 4 + 124 * 0.25 = 35 and not 66, so equal
        // steps for the host would not be equal steps in whole numbers.
        EXPECT_EQ (plain->isDiscrete(), c.skew == 1.0f) << "whole numbers on a skewed range are not even steps " << c.end;
    }
}

TEST (MidiParam, FullRangeAndDefaultChangedWhileTheAudioThreadConvertsValues)
{
    // The range editor or a product's set-up changes the full range and the
    // default while the audio thread converts values through them: a reader
    // sees one whole range, never the start of one and the end of another.
    auto p = makeParam ("p", 0.0f, 10.0f);
    p->setDefaultValue (0.25f);
    std::atomic<bool> done { false };
    // The thread only counts what it sees; the counts are checked once it has been joined.
    std::atomic<int> torn { 0 }, badDefaults { 0 };

    std::thread audio ([&]
    {
        while (! done.load())
        {
            // The middle is 5 for 0 to 10 and 105 for 100 to 110. A range mixed from both, such as
            // 0 to 110, would give 55.
            const auto middle = p->getValueObject()->getFullRange().convertFrom0to1 (0.5f);
            if (middle != 5.0f && middle != 105.0f)
                torn.fetch_add (1);

            const auto d = p->getDefaultValue();
            // With skew 1 the host's default equals the linear proportion in either range, so a
            // change of range between two reads cannot shift it and just these two values are
            // right.
            if (! (d == 0.25f || d == 0.75f))
                badDefaults.fetch_add (1);

            p->setValueNormalised (0.5f, true, 0.0);
            juce::ignoreUnused (p->getNormalisedValue(), p->getValue());
        }
    });

    for (int i = 0; i < 2000; ++i)
    {
        const auto high = i % 2 == 0;
        p->setBothRanges (high ? 100.0f : 0.0f, high ? 110.0f : 10.0f);
        // The skew is already 1, so this changes no value but writes the full range once more
        // while the other thread reads it.
        p->setSkew (1.0f);
        p->setDefaultValue (high ? 0.75f : 0.25f);
    }

    done = true;
    audio.join();
    EXPECT_EQ (torn.load(), 0);
    EXPECT_EQ (badDefaults.load(), 0);
}
