/*
 * Holds one float that any thread may read, with the rules that shape it. setBeatQuantisation and
 * setPitchQuantisation pick the active range set and its units, then clamp the stored value into
 * it; the range and skew setters change whichever set is active, so the mode has to be chosen
 * before them. setValue cleans, stores and announces a value on the calling thread, while history
 * points are stored directly. quantise only computes and stores nothing.
 */
#include "params/ParameterValueObject.h"

#include <cmath>
#include <cstring>

// Bit j of a mask is the note j semitones above the base key: major's 2741 has bits 0, 2, 4, 5, 7,
// 9 and 11.
const ParameterValueObject::Scale ParameterValueObject::scales[18] = {
    { "none", 1 },          { "semis", 4095 },     { "major", 2741 },        { "minor", 1453 },
    { "maj pent", 661 },    { "min pent", 1193 },  { "maj blue", 669 },      { "min blue", 1257 },
    { "spanish", 1459 },    { "gypsy", 2483 },     { "mixolydian", 1717 },   { "dorian", 1709 },
    { "phrygian", 1451 },   { "locrian", 2773 },   { "whole tone", 1365 },   { "diminished", 2925 },
    { "half Dim", 1755 },   { "Mel Minor Asc", 2733 },
};

ParameterValueObject::ParameterValueObject()
{
    history.ensureStorageAllocated (16);
}

ParameterValueObject::~ParameterValueObject()
{
    cancelPendingUpdate();
}

void ParameterValueObject::setValue (float x)
{
    if (x == value.load (std::memory_order_relaxed))
        return;

    // NaN fails every comparison, so the size test alone would let it through.
    if (std::isnan (x) || std::abs (x) <= 1.0e-8f)
        x = 0.0f;

    value.store (x, std::memory_order_relaxed);
    lastChangeMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
    callListeners();
}

void ParameterValueObject::callListeners()
{
    listeners.call ([this] (Listener& l) { l.valueObjectChanged (this); });
}

//==============================================================================
static_assert (std::atomic<ParameterValueObject::Bounds>::is_always_lock_free);

juce::String ParameterValueObject::getUnits() const
{
    const juce::SpinLock::ScopedLockType sl (unitsLock);
    return units;
}

bool ParameterValueObject::hasUnits (const char* shortName) const noexcept
{
    // A longer name would pack to the code shared by long texts and match any long units.
    jassert (std::strlen (shortName) <= sizeof (juce::uint64));
    return unitsCode.load (std::memory_order_relaxed) == packUnits (shortName);
}

juce::uint64 ParameterValueObject::packUnits (const char* utf8) noexcept
{
    // Texts longer than eight bytes get a code that no short name has (0xff
    // never occurs in UTF-8).
    const auto length = std::strlen (utf8);
    if (length > sizeof (juce::uint64))
        return ~(juce::uint64) 0;

    // Byte i goes to bits 8i and up, so "Hz" (0x48, 0x7a) packs to 0x7a48. The cast through uint8
    // keeps bytes above 0x7f from sign-extending over the others.
    juce::uint64 code = 0;
    for (size_t i = 0; i < length; ++i)
        code |= (juce::uint64) (juce::uint8) utf8[i] << (8 * i);
    return code;
}

void ParameterValueObject::storeUnits (const juce::String& u)
{
    // The text displaced is released after the lock.
    auto text = u;
    {
        const juce::SpinLock::ScopedLockType sl (unitsLock);
        std::swap (units, text);
        unitsCode.store (packUnits (units.toRawUTF8()), std::memory_order_relaxed);
    }
}

void ParameterValueObject::setUnits (const juce::String& u)
{
    {
        const juce::SpinLock::ScopedLockType sl (unitsLock);
        if (u == units)
            return;
        unquantisedUnits = u;
    }
    // Called with the lock released: storeUnits takes the same spin lock, which is not re-entrant,
    // and would wait forever.
    storeUnits (u);
}

// Prepares one set without making it active or moving the value; an unknown mode is ignored.
void ParameterValueObject::setRangeForMode (int mode, juce::NormalisableRange<float> range)
{
    const Bounds ends { range.start, range.end };

    switch (mode)
    {
        case pitchMode:
            pitch.capable = true;
            pitch.fullRange.set (range);
            pitch.currentRange = ends;
            pitch.baseKey = 0;
            pitch.baseKeyMenu = true;
            break;

        case beatMode:
            beat.capable = true;
            beat.fullRange.set (range);
            beat.currentRange = ends;
            break;

        case unquantisedMode:
            unquantised.fullRange.set (range);
            unquantised.currentRange = ends;
            break;

        default:
            break;
    }
}

void ParameterValueObject::setBeatQuantisation (int type)
{
    if (type == 6 || type == 9)
    {
        integerOnly = true;
        return;
    }

    beatType = type;

    if (type == 0)
    {
        rangeMode = unquantisedMode;
        storeUnits (unquantisedText());
    }
    else
    {
        rangeMode = beatMode;
        beat.capable = true;
        scaleMask = 1;
        storeUnits ("meas");
    }

    // Comes after the mode switch because the clamp reads the active set's ends; a value that has
    // to move reaches the listeners.
    clampIntoCurrentRange();
}

void ParameterValueObject::setPitchQuantisation (int mask)
{
    scaleMask = mask;

    if (mask == 1)
    {
        rangeMode = unquantisedMode;
        storeUnits (unquantisedText());
    }
    else
    {
        pitch.capable = true;
        rangeMode = pitchMode;
        storeUnits ("semis");
        // quantise and getDefaultValue test beatType first, so a type left here would override the
        // scale.
        beatType = 0;
    }

    clampIntoCurrentRange();
}

juce::String ParameterValueObject::unquantisedText() const
{
    const juce::SpinLock::ScopedLockType sl (unitsLock);
    return unquantisedUnits;
}

void ParameterValueObject::clampIntoCurrentRange()
{
    const auto r = getCurrentBounds();
    const auto v = getValue();
    // With the ends reversed the result is start: for 10 to 5, both 7 and 20 give 10.
    setValue (v < r.start ? r.start : std::min (std::max (r.start, r.end), v));
}

ParameterValueObject::ModeRanges& ParameterValueObject::getActiveSet() noexcept
{
    const auto mode = rangeMode.load();
    return mode == beatMode ? beat : mode == pitchMode ? pitch : unquantised;
}

const ParameterValueObject::ModeRanges& ParameterValueObject::getActiveSet() const noexcept
{
    const auto mode = rangeMode.load();
    return mode == beatMode ? beat : mode == pitchMode ? pitch : unquantised;
}

juce::NormalisableRange<float> ParameterValueObject::getCurrentRange() const
{
    const auto& set = getActiveSet();
    auto range = set.fullRange.get();
    const auto ends = set.currentRange.load();
    range.start = ends.start;
    range.end = ends.end;
    return range;
}

float ParameterValueObject::snapToCurrentRange (float v) const noexcept
{
    // NormalisableRange::snapToLegalValue with the current ends. The ranges
    // of value objects have no snapping function of their own: the full
    // range's snapping follows this.
    const auto& set = getActiveSet();
    const auto& full = set.fullRange.get();
    const auto ends = set.currentRange.load();

    // Steps count from the current start, not the full range's: with start 0.25 and interval 0.5,
    // 1.1 is 1.7 steps up, rounds to 2 and gives 1.25. An interval of 0 leaves v continuous.
    if (full.interval > 0.0f)
        v = ends.start + full.interval * std::floor ((v - ends.start) / full.interval + 0.5f);

    // The clamp follows the rounding because a step can overshoot: from 0 to 1.3 in steps of 0.5,
    // 1.3 rounds to 1.5 and is brought back.
    return (v <= ends.start || ends.end <= ends.start) ? ends.start : (v >= ends.end ? ends.end : v);
}

void ParameterValueObject::setRange (float start, float end)
{
    auto& set = getActiveSet();
    set.fullRange.update ([start, end] (auto& r) { r.start = start; r.end = end; });
    set.currentRange = Bounds { start, end };
}

void ParameterValueObject::setCurrentRange (float start, float end) noexcept
{
    getActiveSet().currentRange = Bounds { start, end };
}

void ParameterValueObject::resetCurrentRange() noexcept
{
    auto& set = getActiveSet();
    set.currentRange = Bounds { set.fullRange->start, set.fullRange->end };
}

void ParameterValueObject::setSkew (float skew)
{
    getActiveSet().fullRange.update ([skew] (auto& r) { r.skew = skew; });
}

float ParameterValueObject::getDefaultValue() const noexcept
{
    // The order of these tests matches setDefaultValue, so a default is read from the set it was
    // written to.
    if (beatType != 0)
        return beat.defaultValue;

    return scaleMask == 1 ? unquantised.defaultValue : pitch.defaultValue;
}

void ParameterValueObject::setDefaultValue (float linearProportion)
{
    if (beatType != 0)
        beat.defaultValue = linearProportion;
    else if (scaleMask == 1)
        unquantised.defaultValue = linearProportion;
    else
        pitch.defaultValue = linearProportion;
}

float ParameterValueObject::quantise (float x) const
{
    if (beatType != 0)
        return (float) quantiseBeat (x, beatType);

    if (scaleMask == 1)
        return x;

    return (float) quantisePitch (pitch.baseKey.load(), scaleMask, x);
}

//==============================================================================
void ParameterValueObject::addHistoryPoint (float v, double time)
{
    {
        const juce::ScopedLock sl (historyLock);

        // The first point at a given time wins; another with the same time changes nothing, the
        // value included.
        for (const auto& p : history)
            if (p.time == time)
                return;

        history.add ({ v, time });
    }

    sortHistory();

    const juce::ScopedLock sl (historyLock);
    // The value follows the latest time, not the latest call: a point for time 5 added after one
    // for time 8 leaves the value of 8. Listeners are not called.
    value.store (history.getLast().value, std::memory_order_relaxed);
    lastChangeMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
}

void ParameterValueObject::sortHistory()
{
    const juce::ScopedLock sl (historyLock);
    if (history.size() < 2)
        return;

    std::stable_sort (history.begin(), history.end(), [] (const HistoryPoint& a, const HistoryPoint& b) { return a.time < b.time; });
}

//==============================================================================
double ParameterValueObject::nearestPowerOfTwo (double x)
{
    if (x == 0.0)
        return 0.0;

    // Rounding the exponent puts the switch at the square root of 2 times a power: 2.8 gives 2,
    // but 2.9 gives 4.
    return std::pow (2.0, std::round (std::log (std::abs (x)) / std::log (2.0)));
}

double ParameterValueObject::quantiseBeat (double a, int type)
{
    const double sign = a < 0.0 ? -1.0 : 1.0;
    double x = std::abs (a);
    if (x < 1.0 / 256.0)
        x = 0.0;

    const auto p = nearestPowerOfTwo (x);
    const auto t = std::trunc (x);
    double b = x;

    switch (type)
    {
        // Above 1.1p the next power up is used: 1.3 has p = 1, moves to 2 and gives 1.5, while
        // 1.05 stays at 1 and gives 0.75.
        case 2: b = 0.75 * (x > 1.1 * p ? 2.0 * p : p); break;
        case 3: b = p; break;
        case 4: b = 2.0 * (x > 1.1 * p ? 2.0 * p : p) / 3.0; break;

        case 5:
        {
            // Unless x is 0, x/q lies between 0.55 and 1.1, so only 0 takes the first branch. With
            // q = 2, 1.3 gives 4/3, 1.5 stays and 1.7 gives 2.
            const auto q = x >= 1.1 * p ? 2.0 * p : p;
            if (x <= 0.52 * q)       b = x;
            else if (x <= 0.68 * q)  b = 2.0 * q / 3.0;
            else if (x <= 0.8 * q)   b = 0.75 * q;
            else                     b = q;
            break;
        }

        case 6:
        case 9:  b = std::round (x); break;
        case 7:  b = t - std::fmod (t, 2.0) + 2.0; break;
        case 8:  b = t - std::fmod (std::trunc (x - 1.0), 2.0) + 1.0; break;
        case 10: b = x > 1.0 ? (double) (float) std::round (x) : (double) std::round (1.0f / (float) x); break;
        case 11: b = t - std::fmod (t, 5.0) + 1.0; break;
        default: break;
    }

    return sign * b;
}

double ParameterValueObject::quantisePitch (int baseKey, int mask, double x)
{
    if (mask <= 1)
        return x;

    // Lowering the key by octaves until it is at or below x keeps t - k from being negative, so p
    // falls in 0 to 11.
    auto k = (double) baseKey;
    while (k > x)
        k -= 12.0;

    const auto t = std::trunc (x);
    const auto p = (int) std::fmod (t - k, 12.0);
    const auto o = t - p;

    // The search goes upwards only: major on key 0 turns 61.7 into t = 61, p = 1, o = 60; bit 1 is
    // clear and bit 2 set, giving 62.
    for (int j = p; j < 31; ++j)
        if ((mask & (1 << j)) != 0)
            return o + j;

    // No note is left above p, so the search restarts an octave up: mask 1193 (bits 0, 3, 5, 7,
    // 10) takes 71, with p = 11, to 72.
    for (int j = 0; j < 31; ++j)
        if ((mask & (1 << j)) != 0)
            return o + j + 12;

    return x;
}
