#pragma once

#include "params/PublishedRange.h"
#include "params/RealtimeListenerSet.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>

/** The shared value behind one or more parameters: the value in real units,
    its units, three range sets (unquantised, tempo in measures, pitch in
    semitones) with the quantisers that choose among them, a gesture and an
    enabled flag, a colour for the widgets and listeners that hear of every
    change, on whichever thread made it. */
class ParameterValueObject : public juce::ReferenceCountedObject,
                             public juce::AsyncUpdater
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ParameterValueObject>;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void valueObjectChanged (ParameterValueObject*) = 0;
    };

    enum RangeMode { unquantisedMode = 0, beatMode = 1, pitchMode = 2 };

    /** The two ends of a range, read and written as one. */
    struct Bounds
    {
        float start = 0.0f, end = 1.0f;
    };

    /** One range set. The audio thread reads it while a restored state or
        the user (on the host's or the message thread) changes it: the full
        range is published whole, the other fields are atomic, and the units
        text is kept by the value object. */
    struct ModeRanges
    {
        std::atomic<bool> capable { false };
        PublishedRange fullRange;
        std::atomic<Bounds> currentRange { Bounds {} };
        std::atomic<int> baseKey { 0 };
        bool baseKeyMenu = false;
        std::atomic<float> defaultValue { 0.0f };
    };

    struct Icon
    {
        juce::Path shape;
        juce::FillType fill, strokeFill;
    };

    struct Scale
    {
        const char* name;
        int mask;
    };

    /** The pitch scales in menu order; "none" (mask 1) first. */
    static const Scale scales[18];

    ParameterValueObject();
    ~ParameterValueObject() override;

    //==============================================================================
    float getValue() const noexcept { return value.load (std::memory_order_relaxed); }

    /** Stores x (values within 1e-8 of zero, and NaN, become 0) and calls the
        listeners on this thread; an equal value does nothing. Real-time safe. */
    void setValue (float x);

    juce::uint32 getLastChangeMs() const noexcept { return lastChangeMs.load (std::memory_order_relaxed); }

    //==============================================================================
    /** The units text. Not for the audio thread (a copy of a string). */
    juce::String getUnits() const;
    void setUnits (const juce::String& u);

    /** Any thread, real-time safe: whether the units are the given name of
        at most eight bytes ("Hz", "meas", "dB"...). */
    bool hasUnits (const char* shortName) const noexcept;

    void setRangeForMode (int mode, juce::NormalisableRange<float> range);
    void setBeatQuantisation (int type);
    void setPitchQuantisation (int mask);
    void setBaseKey (int key) noexcept { pitch.baseKey.store (key); }

    ModeRanges& getActiveSet() noexcept;
    const ModeRanges& getActiveSet() const noexcept;
    /** The active set's full range. Any thread, real-time safe: the copy
        stays valid while this object lives, however the range changes later. */
    const juce::NormalisableRange<float>& getFullRange() const noexcept { return getActiveSet().fullRange.get(); }
    bool isBeatMode() const noexcept  { return rangeMode.load() == beatMode; }
    bool isPitchMode() const noexcept { return rangeMode.load() == pitchMode; }

    /** The current range's ends. Any thread, real-time safe. */
    Bounds getCurrentBounds() const noexcept { return getActiveSet().currentRange.load(); }

    /** The full range's rules (mapping, snapping) between the current ends.
        Not for the audio thread (copies the range's functions). */
    juce::NormalisableRange<float> getCurrentRange() const;

    /** What snapToLegalValue of the current range gives. Any thread, real-time safe. */
    float snapToCurrentRange (float v) const noexcept;

    void setRange (float start, float end);
    void setCurrentRange (float start, float end) noexcept;
    void resetCurrentRange() noexcept;
    void setSkew (float skew);

    float getDefaultValue() const noexcept;
    void setDefaultValue (float linearProportion);

    float quantise (float x) const;

    juce::uint32 getColour() const noexcept { return colour.load (std::memory_order_relaxed); }
    void setColour (juce::uint32 c) noexcept { colour.store (c, std::memory_order_relaxed); }

    //==============================================================================
    void addListener (Listener* l)    { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }
    void callListeners();
    void handleAsyncUpdate() override { callListeners(); }

    void addHistoryPoint (float v, double time);
    void sortHistory();

    //==============================================================================
    static double nearestPowerOfTwo (double x);
    static double quantiseBeat (double a, int type);
    static double quantisePitch (int baseKey, int mask, double x);

    //==============================================================================
    std::atomic<float> value { 0.0f };
    std::atomic<juce::uint32> lastChangeMs { 0 };

    // A state restored on the host's thread sets these while the audio thread
    // reads them: each is atomic.
    std::atomic<int> beatType { 0 };
    std::atomic<int> scaleMask { 1 };
    std::atomic<bool> integerOnly { false };
    /** An on/off switch (0 or 1): hosts are told it has two states. Its stored
        value is not snapped. */
    bool isSwitch = false;
    std::atomic<juce::uint32> colour { 0xffffffff };
    Icon icons[2];

    /** Message-thread view of the gesture and enabled flags, for widgets. */
    juce::Value gesture { juce::var (false) };
    juce::Value enabled { juce::var (true) };

    /** The gesture flag as any thread sees it; gesture mirrors it on the message thread. */
    std::atomic<bool> gestureActive { false };

    std::atomic<int> rangeMode { unquantisedMode };
    ModeRanges unquantised, beat, pitch;

    struct HistoryPoint { float value; double time; };
    juce::Array<HistoryPoint> history;
    juce::CriticalSection historyLock;
    bool recordHistory = false;

private:
    RealtimeListenerSet<Listener> listeners;

    // The units text of the active mode and of the unquantised mode, and the
    // first bytes of the former for real-time readers.
    mutable juce::SpinLock unitsLock;
    juce::String units, unquantisedUnits;
    std::atomic<juce::uint64> unitsCode { 0 };

    void storeUnits (const juce::String& u);
    juce::String unquantisedText() const;
    static juce::uint64 packUnits (const char* utf8) noexcept;

    void clampIntoCurrentRange();

    JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterValueObject)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterValueObject)
};
