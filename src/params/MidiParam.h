#pragma once

#include "core/TreeSlot.h"
#include "params/MidiLearner.h"
#include "params/ParameterAutomator.h"
#include "params/ParameterValueObject.h"
#include "params/ReaderGate.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class ParameterHostNotifier;

/** The framework's host parameter: registered with the host, driven by MIDI
    learn and the parameter LFO, and bound to every widget. Its value lives in
    a shared ParameterValueObject.

    Writes may come from any thread. The host hears of them on the message
    thread: a write only marks the parameter, and a message-thread timer
    passes the value (and gestures begun off the message thread) to the host,
    so the audio thread never allocates, locks or posts a message here. */
class MidiParam : public MidiLearner,
                  public juce::RangedAudioParameter,
                  public ParameterValueObject::Listener,
                  public juce::Value::Listener
{
public:
    static constexpr int versionHint = 828;

    /** A new value object whose unquantised full and current ranges are range. */
    MidiParam (const juce::String& id, juce::NormalisableRange<float> range);

    /** Shares source's value object and settings under a new identifier. */
    MidiParam (const juce::String& id, MidiParam* source);

    /** Shares source's value object, identifier and name. */
    explicit MidiParam (MidiParam* source);

    ~MidiParam() override;

    //==============================================================================
    void setIdentifier (const juce::String& text);

    //==============================================================================
    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    int getNumSteps() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isOrientationInverted() const override { return inverted.load(); }
    bool isAutomatable() const override { return true; }
    bool isMetaParameter() const override { return meta; }
    juce::String getCurrentValueAsText() const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    using MidiLearner::getName;
    using MidiLearner::inverted;

    void handleMidiValue (float value, double time) override;
    int getMidiValue() override;

    //==============================================================================
    /** The one path from a normalised value to the stored value. */
    void setValueNormalised (float x, bool notify, double time);

    float getNormalisedValue() const;
    void setRealValue (float v);
    float getRealValue() const;
    juce::String getUnits() const;
    float getUnmodulatedValue() const;
    void setModulatedValue (float x);

    float applySkew (float x) const;
    float removeSkew (float x) const;
    void setSkewForMidpoint (float v);

    void setRange (float start, float end);
    void setBothRanges (float start, float end);
    float getCurrentRangeStart() const;
    float getCurrentRangeEnd() const;
    juce::NormalisableRange<float> getFullRange() const;
    juce::NormalisableRange<float> getCurrentRange() const;
    void setRangeForMode (int mode, juce::NormalisableRange<float> range);
    void setSkew (float skew);
    void setDefaultValue (float linearProportion);
    void setBaseKey (int key);
    void setBeatQuantisation (int type);
    void setPitchQuantisation (int mask);
    void setUnits (const juce::String& units);

    void enable();
    bool isEnabled() const;
    bool isGestureActive() const;

    //==============================================================================
    void beginGesture();
    void endGesture();

    /** Marks the parameter so that the host hears of its value. Any thread. */
    void notifyHost() noexcept;

    /** Whether gestures are reported to the host at once (true) or deferred
        to the message thread and ended 100 ms after the last change. */
    static std::atomic<bool> directGestureReporting;

    /** Message thread, called by the notifier timer: passes pending values
        and deferred gestures to the host. */
    void serviceHost();

    /** True on the message thread while the host is told of a value that a
        loaded state set (not a change by the user). */
    static bool isDeliveringLoadedValue() noexcept;

    /** While one lives, values set on this thread are not passed to the host:
        the host restores a state and reads every parameter back itself. */
    struct ScopedHostStateRestore
    {
        ScopedHostStateRestore() noexcept;
        ~ScopedHostStateRestore();
        JUCE_DECLARE_NON_COPYABLE (ScopedHostStateRestore)
    };

    /** Forgets a value not yet passed to the host. Any thread. */
    void dropPendingHostValue() noexcept;

    /** Called by the processor that holds the parameter before its parts go:
        the notifier stops servicing it, and a deferred gesture still open is
        ended now (on the message thread; elsewhere it is dropped, as hosts
        take gestures from the message thread only), so nothing reaches the
        processor's listeners once the processor is being taken apart. */
    void closeHostTraffic();

    //==============================================================================
    float getPendingValue() const noexcept { return heldValue.load(); }
    bool isHolding() const noexcept { return heldValue.load() != -1.0f; }
    void setPendingValue (float n) noexcept;
    void commitPending (bool keepHold);
    void releasePending();
    void advanceRamp (int numSamples);

    ParameterAutomator* getAutomator();
    ParameterAutomator* getAutomatorIfExists() const noexcept { return automator.load(); }
    bool isAutomated() const noexcept;

    void copySettingsFrom (MidiParam* source, bool withName);
    void setValueObject (ParameterValueObject* newObject);
    ParameterValueObject* getValueObject() const noexcept { return valueObject.load(); }

    //==============================================================================
    void saveState (juce::ValueTree parent);
    void loadState (juce::ValueTree parent);
    void saveValueObjectState (juce::ValueTree parent);
    void loadValueObjectState (juce::ValueTree parent);

    //==============================================================================
    /** The parameter's part of the state last loaded; message thread (a load
        on another thread hands it over). */
    juce::ValueTree paramState { "paramState" };
    bool meta = false;
    int stateKind = 0;
    juce::String displayStyle;
    std::atomic<int> lastChangeMs { -1 };
    std::atomic<int> learnMode { 0 };

    enum LearnMode { absoluteMode = 0, toggleMode = 1, momentaryMode = 2 };

private:
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::SharedResourcePointer<ParameterHostNotifier> notifier;

    std::atomic<ParameterValueObject*> valueObject { nullptr };
    ParameterValueObject::Ptr valueObjectHolder;
    ReaderGate valueObjectGate;

    std::atomic<float> heldValue { -1.0f };
    juce::LinearSmoothedValue<float> ramp;
    bool releaseWhenRamped = false;

    // Created once, on demand, and kept until the parameter goes: the audio
    // thread reads it through the atomic pointer.
    std::unique_ptr<ParameterAutomator> automatorOwner;
    std::atomic<ParameterAutomator*> automator { nullptr };
    juce::CriticalSection automatorCreationLock;

    std::atomic<bool> hostValuePending { false }, changePending { false }, loadedValuePending { false };
    std::atomic<bool> gestureBeginPending { false }, gestureEndPending { false };
    TreeSlot handedOverParamState;
    bool hostGestureOpen = false; // message thread

    void valueObjectChanged (ParameterValueObject*) override;
    void valueChanged (juce::Value&) override;

    bool hasHostIndex() const noexcept { return getParameterIndex() != -1; }
    void announceChange();
    void deliverPendingHostValue();
    void applyRealValue (float v, bool notify, double time);
    float getActiveSkew() const;
    void attachTo (ParameterValueObject*);
    void detachFrom (ParameterValueObject*);
    float toStoredValue (const ParameterValueObject&, float normalised) const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiParam)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiParam)
};
