/*
 * Implements a host parameter whose value lives in a ParameterValueObject that several parameters
 * can share. Host writes, MIDI and normalised setters pass through setValueNormalised into
 * applyRealValue, which snaps and quantises, then stores into the automator's base, the held value
 * or the value object. Readers enter valueObjectGate before they use the object, and
 * setValueObject waits for them before it lets an old one go. News raised off the message thread
 * is left in pending flags; the notifier is woken and serviceHost delivers the news in order:
 * gesture begin, value, gesture end.
 */
#include "params/MidiParam.h"

#include "params/ParameterHostNotifier.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Shared by all parameters. While it is true, gestures made on the message thread go straight to
// the host; when false they too take the deferred route through serviceHost.
std::atomic<bool> MidiParam::directGestureReporting { true };

namespace
{
    const juce::Identifier valueId ("value"), invertedId ("inverted"), unitsId ("units"), qIndexId ("QIndex"),
                           pitchQIndexId ("pitch_QIndex"), automatorId ("Automator");

    // Stands in when a parameter has no value object. It has to outlive its callers, since
    // getNormalisableRange returns a reference to it.
    const juce::NormalisableRange<float> emptyRange { 0.0f, 1.0f };

    constexpr int deferredGestureEndMs = 100;

    // The parameter whose host write (setValue) is being applied on this thread:
    // its own change is not echoed back to the host.
    thread_local const MidiParam* parameterWrittenByHost = nullptr;

    // True only around the listener call in deliverPendingHostValue, and only on the thread making
    // that call.
    thread_local bool deliveringLoadedValue = false;

    // Depth of host state restores running on this thread.
    thread_local int hostStateRestores = 0;

    // A missing source and an empty identifier both become "invalid", the same name the load
    // methods use for a parameter without an identifier.
    juce::String sourceIdentifier (const MidiParam* source)
    {
        const auto id = source != nullptr ? source->identifier.toString() : juce::String();
        return id.isNotEmpty() ? id : juce::String ("invalid");
    }

    float clamp01 (float x) { return juce::jlimit (0.0f, 1.0f, x); }

    /** Toward zero, but a value that misses a whole number only by the rounding
        of the range's own arithmetic is that number: a host's step k of an
        integer range (k / steps) comes out as start + k, never one below it. */
    float truncateToWhole (float v, const juce::NormalisableRange<float>& range)
    {
        // The tolerance grows with the range because float spacing does. For 0 to 10 it is about
        // 0.0000095, so 2.999999 becomes 3 while 2.7 becomes 2 and, in a range reaching below
        // zero, -2.7 becomes -2.
        const auto magnitude = std::max ({ 1.0f, std::abs (range.start), std::abs (range.end) });
        const auto tolerance = 8.0f * std::numeric_limits<float>::epsilon() * magnitude;
        const auto nearest = std::round (v);
        return std::abs (v - nearest) <= tolerance ? nearest : std::trunc (v);
    }
}

//==============================================================================
MidiParam::MidiParam (const juce::String& id, juce::NormalisableRange<float> range)
    : juce::RangedAudioParameter (juce::ParameterID { id, versionHint }, id)
{
    ParameterValueObject::Ptr fresh (new ParameterValueObject());
    fresh->setRangeForMode (ParameterValueObject::unquantisedMode, range);
    setValueObject (fresh.get());
    setIdentifier (id);
    // Added last: from here on the notifier can reach the parameter, so its value object and
    // identifier have to be in place.
    notifier->add (this);
}

// Makes a second parameter on the source's value object, so both move together. An empty id takes
// over the source's identifier, and the display name ends up as the source's, because
// copySettingsFrom runs after setIdentifier.
MidiParam::MidiParam (const juce::String& id, MidiParam* source)
    : juce::RangedAudioParameter (juce::ParameterID { id, versionHint }, id)
{
    setIdentifier (id.isNotEmpty() ? id : sourceIdentifier (source));
    if (source != nullptr)
        stateKind = source->stateKind;
    copySettingsFrom (source, true);
    notifier->add (this);
}

MidiParam::MidiParam (MidiParam* source)
    : juce::RangedAudioParameter (juce::ParameterID { sourceIdentifier (source), versionHint },
                                  source != nullptr ? source->getName() : juce::String ("none"))
{
    copySettingsFrom (source, true);
    notifier->add (this);
}

MidiParam::~MidiParam()
{
    // Goes first, so that the notifier no longer services the parameter while its members are
    // taken down.
    notifier->remove (this);

    // A deferred gesture still open is closed, so the host sees the pair.
    if (hostGestureOpen && hasHostIndex())
        endChangeGesture();

    masterReference.clear();
    setValueObject (nullptr);
    // The plain pointer is cleared before its owner deletes the automator, so isAutomated finds
    // null and not a deleted object.
    automator = nullptr;
    automatorOwner.reset();
}

// Text that filters down to nothing leaves the old identifier in place. The display name follows
// only while it is empty or "none", so a name that was set on purpose survives.
void MidiParam::setIdentifier (const juce::String& text)
{
    const auto filtered = filterIdentifier (text);
    if (filtered.isEmpty())
        return;

    identifier = juce::Identifier (filtered);
    if (displayName.isEmpty() || displayName == "none")
        setDisplayName (filtered);
}

//==============================================================================
float MidiParam::toStoredValue (const ParameterValueObject& vo, float normalised) const
{
    // Inversion is not applied here: held values are kept in the value object's own direction, and
    // getValue flips them on the way out.
    const auto& full = vo.getFullRange();
    return full.snapToLegalValue (full.convertFrom0to1 (clamp01 (normalised)));
}

// An automated parameter reports its base value, not the moving one, so modulation does not show
// up here. A held value comes next, then the stored one. Inversion is applied last: a stored 3 in
// a linear range of 0 to 10 gives 0.3, or 0.7 when inverted.
float MidiParam::getValue() const
{
    float r = 0.0f;

    if (isAutomated())
        r = automator.load()->getBaseValue();
    else if (isHolding())
        r = heldValue.load();
    else
        r = getNormalisedValue();

    return inverted ? 1.0f - r : r;
}

void MidiParam::setValue (float newValue)
{
    // A host writing back the value it has just read changes nothing, so no listener is called.
    if (newValue == getValue())
        return;

    // The previous mark is put back afterwards, because a listener may set another parameter while
    // this write is running. The mark covers this parameter only: another one that shares the
    // value object still reports the change to the host from valueObjectChanged.
    const auto* previous = parameterWrittenByHost;
    parameterWrittenByHost = this;
    setValueNormalised (newValue, false, 0.0);
    parameterWrittenByHost = previous;
}

float MidiParam::getDefaultValue() const
{
    // The stored default is a linear proportion of the full range; the host
    // speaks normalised values, so it gets the skewed position of that default.
    const ReaderGate::Scope scope (valueObjectGate);
    const auto* vo = valueObject.load();
    // With a skew of 0.5, a stored default of 0.25 is reported as 0.25 ^ 0.5 = 0.5.
    return vo != nullptr ? applySkew (vo->getDefaultValue()) : 0.0f;
}

juce::String MidiParam::getName (int) const
{
    return MidiLearner::getName();
}

juce::String MidiParam::getLabel() const
{
    return getUnits();
}

bool MidiParam::isBoolean() const
{
    const ReaderGate::Scope scope (valueObjectGate);
    const auto* vo = valueObject.load();
    if (vo == nullptr)
        return false;

    const auto& full = vo->getFullRange();
    return full.start == 0.0f && full.end == 1.0f && (vo->integerOnly || vo->isSwitch);
}

int MidiParam::getNumSteps() const
{
    // Asked first, since a switch need not be integerOnly and would otherwise miss the count of
    // two.
    if (isBoolean())
        return 2;

    {
        const ReaderGate::Scope scope (valueObjectGate);
        const auto* vo = valueObject.load();

        // Whole numbers over an evenly spread range: one step per number.
        if (vo != nullptr && vo->integerOnly)
        {
            const auto& full = vo->getFullRange();
            const auto span = (double) full.end - (double) full.start;
            const auto wholeEnds = std::trunc (full.start) == full.start && std::trunc (full.end) == full.end;
            // A range of 0 to 10 gives 11 steps. Skewed, stepped or fractional ranges fall through
            // to the base class, which works from the interval. The upper bound on the span keeps
            // the conversion to int in range.
            if (full.skew == 1.0f && full.interval == 0.0f && wholeEnds && span >= 1.0 && span < 1.0e6)
                return (int) span + 1;
        }
    }

    return juce::RangedAudioParameter::getNumSteps();
}

bool MidiParam::isDiscrete() const
{
    return getNumSteps() != juce::AudioProcessor::getDefaultNumParameterSteps();
}

juce::String MidiParam::getText (float normalised, int) const
{
    const auto full = getFullRange();
    return juce::String (full.snapToLegalValue (full.convertFrom0to1 (clamp01 (normalised))));
}

float MidiParam::getValueForText (const juce::String& text) const
{
    const auto full = getFullRange();
    // Text without a number parses as 0, which snapToLegalValue then moves into the range: for 20
    // to 20000 the result is 20, normalised 0.
    return full.convertTo0to1 (full.snapToLegalValue (text.getFloatValue()));
}

juce::String MidiParam::getCurrentValueAsText() const
{
    return juce::String (getRealValue(), 2);
}

const juce::NormalisableRange<float>& MidiParam::getNormalisableRange() const
{
    const ReaderGate::Scope scope (valueObjectGate);
    const auto* vo = valueObject.load();
    return vo != nullptr ? vo->getFullRange() : emptyRange;
}

void MidiParam::handleMidiValue (float v, double time)
{
    // With several controls mapped, letting go of one must not switch the parameter off while
    // another is still held down.
    if (learnMode == momentaryMode && v == 0.0f && isAnyMappedControlDown())
        return;

    if (learnMode == toggleMode)
    {
        // Only the press toggles; the release, which arrives as 0, would otherwise undo it at
        // once.
        if (v == 0.0f)
            return;

        // The incoming amount is dropped and only the present state counts: a real value of 0.5 or
        // more goes to 0, anything lower to 1, both as normalised values.
        v = getRealValue() >= 0.5f ? 0.0f : 1.0f;
    }

    // Each MIDI value is a gesture of its own. Off the message thread, values that follow each
    // other closely still merge into one host gesture, because the end is held back in
    // serviceHost.
    beginGesture();
    setValueNormalised (v, true, time);
    endGesture();
}

int MidiParam::getMidiValue()
{
    // Truncates, so 0.5 gives 63 and only a full 1.0 gives 127. Inversion is left out.
    return (int) (getNormalisedValue() * 127.0f);
}

//==============================================================================
void MidiParam::setValueNormalised (float x, bool notify, double time)
{
    float v = 0.0f;
    {
        const ReaderGate::Scope scope (valueObjectGate);
        const auto* vo = valueObject.load();
        if (vo == nullptr)
            return;

        // The counterpart of the flip in getValue. Inverted over a linear 0 to 10, an incoming 0.2
        // is stored as 8, and getValue reports 1 - 0.8 = 0.2 again.
        if (inverted)
            x = 1.0f - x;

        const auto& full = vo->getFullRange();
        v = full.snapToLegalValue (full.convertFrom0to1 (clamp01 (x)));
    }

    applyRealValue (v, notify, time);
}

// The one path on which a set value is quantised and sent to its destination. v is a real value
// with any inversion already resolved. A caller that passes notify as false gets no host news or
// change message from here, though the value object's own listeners still run through
// valueObjectChanged.
void MidiParam::applyRealValue (float v, bool notify, double time)
{
    // serviceHost measures the end of a deferred gesture from this moment, so each new value keeps
    // the gesture open longer.
    lastChangeMs.store ((int) juce::Time::getMillisecondCounter());

    {
        const ReaderGate::Scope scope (valueObjectGate);
        auto* vo = valueObject.load();
        if (vo == nullptr)
            return;

        const auto& full = vo->getFullRange();

        // The order matters: the value is first brought into the current range, then onto the beat
        // or pitch grid, and then into the full range again, since a grid point may lie outside
        // it.
        v = vo->snapToCurrentRange (v);

        // Beat quantisation wins when both are set. A beatType of 0 and a scaleMask of 1 each mean
        // that their grid is off.
        if (vo->beatType != 0)
            v = (float) ParameterValueObject::quantiseBeat (v, vo->beatType);
        else if (vo->scaleMask != 1)
            v = (float) ParameterValueObject::quantisePitch (vo->pitch.baseKey.load(), vo->scaleMask, v);

        v = full.snapToLegalValue (v);
        if (vo->integerOnly)
            v = truncateToWhole (v, full);

        const auto n = full.convertTo0to1 (v);

        if (isAutomated())
        {
            // Only the base moves; the value object is left to setModulatedValue, which writes the
            // modulated value into it.
            automator.load()->setBaseValue (n);
        }
        else if (isHolding())
        {
            // While a hold is on, the new value waits here and reaches the value object through
            // commitPending or advanceRamp.
            heldValue.store (n);
        }
        else
        {
            // The real value itself is stored: a range whose two conversions
            // are not exact inverses (the mel scale) must not make it drift.
            vo->setValue (v);
            if (vo->recordHistory)
                vo->addHistoryPoint (v, time);
        }
    }

    // The mirror is a value tree, which only the message thread may touch
    // (it replaces it when it takes over a loaded state): not even looked at
    // from other threads.
    if (juce::MessageManager::existsAndIsCurrentThread() && paramState.isValid())
        paramState.setProperty (valueId, (double) getValue(), nullptr);

    if (notify)
    {
        // A new base under automation is announced to listeners but not to the host. During a
        // state restore on this thread the host is not told either.
        if (! isAutomated() && hostStateRestores == 0)
            notifyHost();
        announceChange();
    }
}

// Reads the value object directly, so it includes modulation and ignores both holds and inversion;
// getValue adds those.
float MidiParam::getNormalisedValue() const
{
    const ReaderGate::Scope scope (valueObjectGate);
    const auto* vo = valueObject.load();
    if (vo == nullptr)
        return 0.0f;

    const auto& full = vo->getFullRange();
    return full.convertTo0to1 (full.snapToLegalValue (vo->getValue()));
}

void MidiParam::setRealValue (float v)
{
    if (v == getRealValue())
        return;

    applyRealValue (v, true, 0.0);
}

float MidiParam::getRealValue() const
{
    const ReaderGate::Scope scope (valueObjectGate);
    const auto* vo = valueObject.load();
    return vo != nullptr ? vo->getValue() : 0.0f;
}

juce::String MidiParam::getUnits() const
{
    const ReaderGate::Scope scope (valueObjectGate);
    const auto* vo = valueObject.load();
    return vo != nullptr ? vo->getUnits() : juce::String();
}

float MidiParam::getUnmodulatedValue() const
{
    return isAutomated() ? automator.load()->getBaseValue() : getValue();
}

void MidiParam::setModulatedValue (float x)
{
    {
        const ReaderGate::Scope scope (valueObjectGate);
        auto* vo = valueObject.load();
        if (vo == nullptr)
            return;

        // Both ends come from a single read, so a range change on another thread cannot mix an old
        // start with a new end.
        const auto current = vo->getCurrentBounds();
        const auto s = current.start, e = current.end;
        // Spreads x evenly over the current range, without skew: 0.25 over 2 to 6 gives 3.
        auto v = s + (e - s) * clamp01 (x);
        v = vo->quantise (v);
        // Limited after quantising, which may step past an end. The min and max allow for a range
        // whose start is above its end.
        vo->setValue (juce::jlimit (std::min (s, e), std::max (s, e), v));
    }

    announceChange();
}

float MidiParam::getActiveSkew() const
{
    const ReaderGate::Scope scope (valueObjectGate);
    const auto* vo = valueObject.load();
    return vo != nullptr ? vo->getFullRange().skew : 1.0f;
}

float MidiParam::applySkew (float x) const
{
    const auto s = getActiveSkew();
    x = clamp01 (x);
    if (s == 1.0f)
        return x;
    // Zero stays zero whatever the skew; pow would give 1 for a skew of 0 and infinity for a
    // negative one.
    if (x == 0.0f)
        return 0.0f;

    const auto r = std::pow (x, s);
    return (std::isnan (r) || r < 0.0f) ? 0.0f : std::min (1.0f, r);
}

float MidiParam::removeSkew (float x) const
{
    const auto s = getActiveSkew();
    if (s == 1.0f)
        return x;
    if (x == 0.0f)
        return 0.0f;

    // Reverses applySkew: at a skew of 0.5, 0.5 becomes 0.5 ^ 2 = 0.25.
    return clamp01 (std::pow (x, 1.0f / s));
}

void MidiParam::setSkewForMidpoint (float v)
{
    if (auto* vo = getValueObject())
    {
        vo->getActiveSet().fullRange.update ([v] (auto& full)
        {
            full.symmetricSkew = false;
            // Solves p ^ skew = 0.5, where p is the linear position of v. For 0 to 1000 and v =
            // 100, p is 0.1 and the skew about 0.301. v has to lie strictly between the ends: at
            // the start the logarithm is infinite, at the end it is 0 and would be divided by.
            full.skew = std::log (0.5f) / std::log ((v - full.start) / (full.end - full.start));
        });
    }
}

void MidiParam::setRange (float a, float b)
{
    auto* vo = getValueObject();
    if (vo == nullptr)
        return;

    auto& set = vo->getActiveSet();

    if (const auto current = set.currentRange.load(); current.start == a && current.end == b)
        return;

    // The full range follows when it is still the plain 0 to 1 or when the new range reaches
    // beyond it. It then takes both new ends, not just the outer one: full 0 to 10 with a call of
    // -5 to 5 becomes -5 to 5.
    if (const auto& full = set.fullRange.get(); (full.start == 0.0f && full.end == 1.0f) || a < full.start || b > full.end)
        set.fullRange.update ([a, b] (auto& r) { r.start = a; r.end = b; });

    set.currentRange = ParameterValueObject::Bounds { a, b };

    const auto v = vo->getValue();
    // A value left outside the new range moves to the nearer end: 9 becomes 8 in a range of 2 to
    // 8.
    vo->setValue (v < a ? a : std::min (b, v));
    announceChange();
}

void MidiParam::setBothRanges (float start, float end)
{
    if (auto* vo = getValueObject())
        vo->setRange (start, end);
}

float MidiParam::getCurrentRangeStart() const { return getCurrentRange().start; }
float MidiParam::getCurrentRangeEnd() const   { return getCurrentRange().end; }

juce::NormalisableRange<float> MidiParam::getFullRange() const
{
    const ReaderGate::Scope scope (valueObjectGate);
    const auto* vo = valueObject.load();
    return vo != nullptr ? vo->getFullRange() : emptyRange;
}

juce::NormalisableRange<float> MidiParam::getCurrentRange() const
{
    const ReaderGate::Scope scope (valueObjectGate);
    const auto* vo = valueObject.load();
    return vo != nullptr ? vo->getCurrentRange() : emptyRange;
}

void MidiParam::setRangeForMode (int mode, juce::NormalisableRange<float> range) { if (auto* vo = getValueObject()) vo->setRangeForMode (mode, range); }
void MidiParam::setSkew (float skew)                    { if (auto* vo = getValueObject()) vo->setSkew (skew); }
void MidiParam::setDefaultValue (float linearProportion) { if (auto* vo = getValueObject()) vo->setDefaultValue (linearProportion); }
void MidiParam::setBaseKey (int key)                    { if (auto* vo = getValueObject()) vo->setBaseKey (key); }
void MidiParam::setBeatQuantisation (int type)          { if (auto* vo = getValueObject()) vo->setBeatQuantisation (type); }
void MidiParam::setPitchQuantisation (int mask)         { if (auto* vo = getValueObject()) vo->setPitchQuantisation (mask); }

void MidiParam::setUnits (const juce::String& u)
{
    auto* vo = getValueObject();
    // "meas" is accepted only by an object that can quantise to beats; otherwise the old units
    // stay without notice to the caller.
    if (vo != nullptr && u != vo->getUnits() && (u != "meas" || vo->beat.capable))
        vo->setUnits (u);
}

void MidiParam::enable()
{
    if (auto* vo = getValueObject())
        vo->enabled = true;
    announceChange();
}

bool MidiParam::isEnabled() const
{
    const ReaderGate::Scope scope (valueObjectGate);
    const auto* vo = valueObject.load();
    // A parameter being moved counts as enabled for as long as the gesture lasts.
    return vo != nullptr && ((bool) vo->enabled.getValue() || vo->gestureActive.load());
}

bool MidiParam::isGestureActive() const
{
    const ReaderGate::Scope scope (valueObjectGate);
    const auto* vo = valueObject.load();
    return vo != nullptr && vo->gestureActive.load();
}

//==============================================================================
void MidiParam::beginGesture()
{
    const ReaderGate::Scope scope (valueObjectGate);
    auto* vo = valueObject.load();
    // The exchange lets only the first of several begins through. The flag belongs to the value
    // object, so parameters sharing one also share a single gesture.
    if (vo == nullptr || vo->gestureActive.exchange (true))
        return;

    if (directGestureReporting.load() && juce::MessageManager::existsAndIsCurrentThread())
    {
        if (hasHostIndex())
            beginChangeGesture();
        vo->gesture = true;
        return;
    }

    // Off the message thread (or for hosts that want it deferred): the
    // notifier begins the gesture on the message thread and ends it 100 ms
    // after the last change.
    gestureEndPending.store (false);
    // An end still pending from the last gesture has been cleared just before. If the host gesture
    // is still open, serviceHost therefore keeps it going instead of closing it and opening
    // another.
    gestureBeginPending.store (true);
    notifier->wake();
}

void MidiParam::endGesture()
{
    const ReaderGate::Scope scope (valueObjectGate);
    auto* vo = valueObject.load();
    if (vo == nullptr || ! vo->gestureActive.exchange (false))
        return;

    // The direct route is taken only if the begin went that way too. With a begin still pending,
    // or a gesture opened by serviceHost, the end has to be deferred as well, or the host would
    // get it out of order.
    if (directGestureReporting.load() && juce::MessageManager::existsAndIsCurrentThread() && ! hostGestureOpen && ! gestureBeginPending.load())
    {
        // The gesture's last value reaches the host before its end.
        deliverPendingHostValue();
        if (hasHostIndex())
            endChangeGesture();
        vo->gesture = false;
        return;
    }

    gestureEndPending.store (true);
    notifier->wake();
}

void MidiParam::notifyHost() noexcept
{
    // A value set before the parameter is registered with its processor
    // (while the processor is built) is no news: a host reads every value
    // when it attaches. Told later, it would reach the host at a moment of
    // the message thread's choosing: while the host is still attaching its
    // listeners on its own thread, or after the host has set a value of its
    // own, which the stale one would then replace.
    if (hasHostIndex())
    {
        // Only a flag is set, not the value: several changes before the next delivery collapse
        // into one message, which carries the value read at that time.
        hostValuePending.store (true, std::memory_order_release);
        notifier->wake();
    }
}

bool MidiParam::isDeliveringLoadedValue() noexcept
{
    return deliveringLoadedValue;
}

// A counter rather than a flag, so restores can nest. It is kept per thread, so the scope has to
// end on the thread that began it.
MidiParam::ScopedHostStateRestore::ScopedHostStateRestore() noexcept { ++hostStateRestores; }
MidiParam::ScopedHostStateRestore::~ScopedHostStateRestore()         { --hostStateRestores; }

void MidiParam::closeHostTraffic()
{
    // Waits for a delivery in progress on the message thread.
    notifier->remove (this);

    gestureBeginPending.store (false);
    gestureEndPending.store (false);
    dropPendingHostValue();

    if (! hostGestureOpen)
        return;

    // Cleared before the end is sent, so neither serviceHost nor the destructor ends the same
    // gesture again. Off the message thread, the open gesture is dropped without telling the host.
    hostGestureOpen = false;
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (hasHostIndex())
            endChangeGesture();
        if (auto* vo = getValueObject())
            vo->gesture = false;
    }
}

void MidiParam::dropPendingHostValue() noexcept
{
    hostValuePending.store (false, std::memory_order_release);
    // Cleared together with the value, so that a later ordinary change is not delivered as a
    // loaded one.
    loadedValuePending.store (false, std::memory_order_release);
}

void MidiParam::announceChange()
{
    // A change message posts to the message queue (a lock and maybe an
    // allocation): from other threads it is left to the notifier.
    if (juce::MessageManager::existsAndIsCurrentThread())
        sendChangeMessage();
    else
    {
        changePending.store (true, std::memory_order_release);
        notifier->wake();
    }
}

void MidiParam::serviceHost()
{
    auto* vo = getValueObject();

    // Each flag is taken before its news goes out, so a change arriving during the call sets it
    // again and is delivered next time.
    if (changePending.exchange (false, std::memory_order_acq_rel))
        sendChangeMessage();

    serviceLearnedMapping();

    // A state loaded on another thread left its tree here; only now, on the message thread, does
    // it become the mirror that applyRealValue writes to.
    if (handedOverParamState.isPending())
        if (auto handed = handedOverParamState.take(); handed.isValid())
            paramState = handed;

    // If a host gesture is still open, the request is used up without a second begin, and the new
    // movement joins the running gesture.
    if (gestureBeginPending.exchange (false) && ! hostGestureOpen)
    {
        hostGestureOpen = true;
        if (hasHostIndex())
            beginChangeGesture();
        if (vo != nullptr)
            vo->gesture = true;
    }

    deliverPendingHostValue();

    // The value has been delivered just above, so the end comes after it. With a last change at
    // 5000 ms, the end goes out on the first pass at or after 5100 ms, unless a new begin has
    // withdrawn it.
    if (hostGestureOpen && gestureEndPending.load()
        && (int) juce::Time::getMillisecondCounter() - lastChangeMs.load() >= deferredGestureEndMs)
    {
        gestureEndPending.store (false);
        hostGestureOpen = false;
        if (hasHostIndex())
            endChangeGesture();
        if (vo != nullptr)
            vo->gesture = false;
    }
}

void MidiParam::deliverPendingHostValue()
{
    // Lets a listener ask isDeliveringLoadedValue whether the value it is being told comes from a
    // loaded state.
    const auto fromLoad = loadedValuePending.exchange (false, std::memory_order_acq_rel);
    if (hostValuePending.exchange (false, std::memory_order_acq_rel) && hasHostIndex())
    {
        // Only the news goes out: writing the value read here back (as
        // setValueNotifyingHost does) would undo a newer value that the host
        // or a state restore set on another thread meanwhile, and through a
        // value shared with another parameter tell the host that older one.
        deliveringLoadedValue = fromLoad;
        sendValueChangedMessageToListeners (getValue());
        deliveringLoadedValue = false;
    }
}

void MidiParam::valueObjectChanged (ParameterValueObject* o)
{
    // A late call from an object that has since been replaced is ignored.
    if (o != getValueObject())
        return;

    // The parameter the host is writing to stays quiet, but others sharing the object pass this
    // test and report the change under their own index.
    if (hasHostIndex() && parameterWrittenByHost != this && hostStateRestores == 0)
        notifyHost();

    announceChange();
}

void MidiParam::valueChanged (juce::Value& v)
{
    auto* vo = getValueObject();
    // attachTo also listens to the gesture value; a change of that one is not announced.
    if (vo != nullptr && v.refersToSameSourceAs (vo->enabled))
        announceChange();
}

//==============================================================================
void MidiParam::setPendingValue (float n) noexcept
{
    // Does nothing unless a hold is already on; this method cannot start one.
    if (isHolding())
        heldValue.store (n);
}

// Writes the held value into the value object. Without keepHold the hold ends at once; with it,
// the value stays held until the next advanceRamp, which finds the ramp at rest and releases it.
// saveValueObjectState relies on this to store the held value without breaking the hold.
void MidiParam::commitPending (bool keepHold)
{
    if (! isHolding())
        return;

    {
        const ReaderGate::Scope scope (valueObjectGate);
        auto* vo = valueObject.load();
        if (vo != nullptr)
        {
            const auto stored = toStoredValue (*vo, heldValue.load());
            vo->setValue (stored);
            if (vo->recordHistory)
                vo->addHistoryPoint (stored, 0.0);
        }
    }

    releaseWhenRamped = true;
    // Setting current and target together stops the ramp, so no offset is added to the committed
    // value afterwards.
    ramp.setCurrentAndTargetValue (0.0f);
    if (! keepHold)
        heldValue.store (-1.0f);

    announceChange();
}

void MidiParam::releasePending()
{
    commitPending (false);
    // Needed for the case without a hold, in which commitPending returns before its own
    // announcement.
    announceChange();
}

void MidiParam::advanceRamp (int numSamples)
{
    if (! isHolding() && ! ramp.isSmoothing())
        return;

    ramp.skip (numSamples);

    {
        const ReaderGate::Scope scope (valueObjectGate);
        auto* vo = valueObject.load();
        if (vo != nullptr)
        {
            // The ramp is an offset on top of the held value: held 0.5 with the ramp at 0.1 writes
            // 0.6 as the normalised value.
            const auto w = clamp01 (heldValue.load() + ramp.getCurrentValue());
            const auto stored = toStoredValue (*vo, w);
            vo->setValue (stored);
            if (vo->recordHistory)
                vo->addHistoryPoint (stored, 0.0);
        }
    }

    // The hold is given up only after the ramp's last step has been written, so getValue then goes
    // on from the value object.
    if (releaseWhenRamped && ! ramp.isSmoothing())
        heldValue.store (-1.0f);
}

// Creates the automator at first use; the lock keeps two callers from making two. The atomic
// pointer is set only after construction, so isAutomated, which takes no lock, sees either null or
// a finished object.
ParameterAutomator* MidiParam::getAutomator()
{
    const juce::ScopedLock sl (automatorCreationLock);

    if (automatorOwner == nullptr)
    {
        automatorOwner = std::make_unique<ParameterAutomator> (*this);
        automator = automatorOwner.get();
    }

    return automatorOwner.get();
}

bool MidiParam::isAutomated() const noexcept
{
    const auto* a = automator.load();
    return a != nullptr && a->isBoundTo (*this) && a->isEnabled();
}

//==============================================================================
void MidiParam::copySettingsFrom (MidiParam* source, bool withName)
{
    if (source != nullptr)
    {
        displayStyle = source->displayStyle;
        if (withName)
            setDisplayName (source->getName());
        // The object itself is shared, not copied: a later change of value, range or units through
        // either parameter applies to both.
        setValueObject (source->getValueObject());
    }
    else
    {
        ParameterValueObject::Ptr fresh (new ParameterValueObject());
        setValueObject (fresh.get());
        // setIdentifier treats "none" as unnamed and replaces it with the identifier.
        setDisplayName ("none");
    }

    announceChange();
}

void MidiParam::attachTo (ParameterValueObject* o)
{
    o->gesture.addListener (this);
    o->enabled.addListener (this);
    o->addListener (this);
}

// Has to mirror attachTo: a listener left on a shared object would still be called after this
// parameter has moved on or been deleted.
void MidiParam::detachFrom (ParameterValueObject* o)
{
    o->removeListener (this);
    o->gesture.removeListener (this);
    o->enabled.removeListener (this);
}

void MidiParam::setValueObject (ParameterValueObject* newObject)
{
    auto* old = valueObject.load();
    if (old == newObject)
    {
        announceChange();
        return;
    }

    // Callbacks from the old object stop before the swap. The new object is attached only after
    // the pointer is stored, so that its calls pass the test in valueObjectChanged.
    if (old != nullptr)
        detachFrom (old);

    // Keep the old object alive until no reader on another thread still uses it.
    ParameterValueObject::Ptr keepOld (old);
    // The holder takes its reference before the raw pointer is published, so a reader never gets
    // an object that nobody owns.
    valueObjectHolder = newObject;
    valueObject.store (newObject);
    valueObjectGate.waitForReaders();
    keepOld = nullptr;

    if (newObject != nullptr)
        attachTo (newObject);

    announceChange();
}

//==============================================================================
void MidiParam::saveState (juce::ValueTree parent)
{
    auto child = parent.getOrCreateChildWithName (identifier, nullptr);
    child.setProperty (invertedId, inverted.load(), nullptr);

    // Other kinds store only the inversion here. The value block goes one level deeper, into a
    // child that carries the same identifier.
    if (stateKind == 1 || stateKind == 2)
        saveValueObjectState (child);
}

void MidiParam::loadState (juce::ValueTree parent)
{
    const auto id = identifier.toString().isEmpty() ? juce::Identifier ("invalid") : identifier;
    auto child = parent.getOrCreateChildWithName (id, nullptr);

    readMidiMap (child);
    inverted = (bool) child.getProperty (invertedId, false);

    if (stateKind == 1 || stateKind == 2)
        loadValueObjectState (child);
}

void MidiParam::saveValueObjectState (juce::ValueTree parent)
{
    // Brings a held value into the value object first, as the state is read from there, and leaves
    // the hold running.
    commitPending (true);

    auto* vo = getValueObject();
    if (vo == nullptr)
        return;

    const auto id = identifier.toString().isEmpty() ? juce::Identifier ("invalid") : identifier;
    auto child = parent.getOrCreateChildWithName (id, nullptr);

    const auto unq = vo->unquantised.currentRange.load(), beat = vo->beat.currentRange.load(), pitch = vo->pitch.currentRange.load();
    child.setProperty ("UnQ_Prop_CurrentRange_min", (double) unq.start, nullptr);
    child.setProperty ("UnQ_Prop_CurrentRange_max", (double) unq.end, nullptr);
    child.setProperty ("Beat_Prop_CurrentRange_min", (double) beat.start, nullptr);
    child.setProperty ("Beat_Prop_CurrentRange_max", (double) beat.end, nullptr);
    child.setProperty ("Pitch_Prop_CurrentRange_min", (double) pitch.start, nullptr);
    child.setProperty ("Pitch_Prop_CurrentRange_max", (double) pitch.end, nullptr);
    child.setProperty (unitsId, vo->getUnits(), nullptr);
    child.setProperty (qIndexId, vo->beatType.load(), nullptr);
    child.setProperty (pitchQIndexId, vo->scaleMask.load(), nullptr);
    // Under automation this is the normalised base value, otherwise the real value. Loading has to
    // bring back the automator before it can tell which of the two it has read.
    child.setProperty (valueId, isAutomated() ? (double) automator.load()->getBaseValue() : (double) vo->getValue(), nullptr);

    if (isAutomated())
        automator.load()->saveState (child.getOrCreateChildWithName (automatorId, nullptr));
    else
        child.removeChild (child.getChildWithName (automatorId), nullptr);
}

void MidiParam::loadValueObjectState (juce::ValueTree parent)
{
    // A hold left running would hide the loaded value from getValue, and advanceRamp would write
    // over it.
    releasePending();

    const auto shouldStop = []
    {
        // Lets a load running on a JUCE thread stop early when that thread is asked to exit. On
        // other threads there is no current JUCE thread, so the load runs through.
        return juce::Thread::getCurrentThread() != nullptr && juce::Thread::currentThreadShouldExit();
    };

    if (isMetaParameter() || shouldStop())
        return;

    auto* vo = getValueObject();
    if (vo == nullptr)
        return;

    const auto id = identifier.toString().isEmpty() ? juce::Identifier ("invalid") : identifier;
    auto child = parent.getOrCreateChildWithName (id, nullptr);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Throws away a tree handed over by an earlier load on another thread, which serviceHost
        // would otherwise put in place of this newer one.
        handedOverParamState.take();
        paramState = child.createCopy();
    }
    else
    {
        handedOverParamState.put (child.createCopy());
    }

    // A state without a value resets the parameter to its default; range, units and quantisation
    // stay as they are.
    if (! child.hasProperty (valueId))
    {
        // The LFO goes first, or the default would only become its base value.
        if (automator.load() != nullptr)
            automator.load()->setEnabled (false);
        setValueNormalised (getDefaultValue(), true, 0.0);
        return;
    }

    vo->enabled = true;
    announceChange();
    if (shouldStop())
        return;

    // Kind 2 takes only the automator and the value from the state and keeps its own ranges,
    // quantisation and units.
    if (stateKind != 2)
    {
        // Each range's two ends are set as one: the audio thread may be
        // reading them meanwhile.
        const auto readEnds = [&child] (const char* minKey, const char* maxKey, const ParameterValueObject::ModeRanges& set)
        {
            return ParameterValueObject::Bounds { (float) (double) child.getProperty (minKey, (double) set.fullRange->start),
                                                  (float) (double) child.getProperty (maxKey, (double) set.fullRange->end) };
        };

        auto& unq = vo->unquantised;
        auto unqEnds = readEnds ("UnQ_Prop_CurrentRange_min", "UnQ_Prop_CurrentRange_max", unq);
        // Stored ends are cut to the full range: -5 to 20 against a full 0 to 10 becomes 0 to 10.
        unqEnds.start = juce::jmax (unq.fullRange->start, unqEnds.start);
        unqEnds.end = juce::jmin (unq.fullRange->end, unqEnds.end);
        unq.currentRange = unqEnds;

        vo->beat.currentRange = readEnds ("Beat_Prop_CurrentRange_min", "Beat_Prop_CurrentRange_max", vo->beat);
        vo->pitch.currentRange = readEnds ("Pitch_Prop_CurrentRange_min", "Pitch_Prop_CurrentRange_max", vo->pitch);

        auto type = (int) child.getProperty (qIndexId, 0);
        const auto mask = (int) child.getProperty (pitchQIndexId, 1);

        const auto currentUnits = vo->getUnits();
        // Percentages, and parameters with "Mix" in their name, load without beat quantisation
        // whatever the state says.
        if (currentUnits == "%" || getName (10).contains ("Mix"))
            type = 0;

        // A stored type is applied only where the object supports it and only when it differs, so
        // an unchanged setting triggers nothing.
        if (vo->beat.capable && type != vo->beatType)
            vo->setBeatQuantisation (type);
        if (vo->pitch.capable && mask != vo->scaleMask)
            vo->setPitchQuantisation (mask);

        const auto storedUnits = child.getProperty (unitsId, vo->getUnits()).toString();
        if (storedUnits != vo->getUnits())
            setUnits (storedUnits);

        // Cutting can turn a range inside out: a stored 5 to 9 against a full 0 to 1 gives start 5
        // and end 1. An empty range is caught here too.
        if (unqEnds.start >= unqEnds.end)
            vo->resetCurrentRange();
    }

    // Comes before the value, because the automator's state decides whether the value is a base or
    // a real one.
    const auto automatorState = child.getChildWithName (automatorId);
    if (automatorState.isValid())
        getAutomator()->loadState (automatorState);
    else if (automator.load() != nullptr)
        automator.load()->setEnabled (false);

    const auto stored = (float) (double) child.getProperty (valueId);
    if (isAutomated())
        automator.load()->setBaseValue (stored);
    else
        vo->setValue (stored);

    if (hostStateRestores == 0 && hasHostIndex())
    {
        // Set before notifyHost wakes the notifier, so the delivery that follows can find the
        // mark.
        loadedValuePending.store (true, std::memory_order_release);
        notifyHost();
    }

    announceChange();
}
