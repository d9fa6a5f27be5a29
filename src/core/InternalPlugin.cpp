#include "core/InternalPlugin.h"

#include "content/PresetSearcher.h"
#include "content/Preset_Scanner.h"
#include "core/TimedMessageLock.h"
#include "editor/AP_Editor.h"
#include "editor/SettingsWindow.h"
#include "editor/SkinIcons.h"
#include "editor/StyleSheet.h"
#include "plugin/PluginIdentity.h"
#include "platform/BlockClock.h"
#include "platform/VectorClones.h"
#include "platform/RealtimeThread.h"

#include <cstring>

namespace
{
    constexpr float runawayPeak = 20.0f;
    constexpr int loadMeasureMinSamples = 64;
    constexpr int midiBytesPerBlock = 32 * 1024;
    constexpr int threadStopWaitMs = 3000;
    constexpr int searcherStopWaitMs = 3000;
    constexpr int threadDestructionWaitMs = 10000;
    // How long a processor going on another thread waits for the message
    // thread; once that did not answer, how long it waits again.
    constexpr int listenerLockWaitMs = 3000;
    constexpr int unansweredLockWaitMs = 100;

    // How long it waits for a tick that runs while the message thread does
    // not answer (one that waits on the host, which waits on the processor's
    // thread, never ends; it starts no further work).
    constexpr int runningTickWaitMs = 1000;

    constexpr juce::uint32 enabledColour = 0xffffd700, enabledColourDimmed = 0x80ffd700, liveColour = 0xffadd8e6;

    /** True when the channel holds a non-finite sample or one whose magnitude
        is above the runaway peak. For IEEE floats the magnitude bits order like
        the magnitudes, and infinities and NaNs lie above every finite value, so
        one integer comparison per sample catches all three; it works on the
        bits, so no compiler setting can fold the test away, and vectorises. */
    /** All bits set when the sample runs away. The magnitude bits, read as a
        signed integer, are never negative, so a signed comparison serves. */
    juce::int32 runsAway (float sample) noexcept
    {
        juce::int32 peakBits, bits;
        std::memcpy (&peakBits, &runawayPeak, sizeof (peakBits));
        std::memcpy (&bits, &sample, sizeof (bits));
        return -(juce::int32) ((bits & 0x7fffffff) > peakBits);
    }

    FENDRIL_VECTOR_CLONES
    bool channelRunsAway (const float* data, int n) noexcept
    {
        juce::int32 runaway = 0;
       #pragma GCC unroll 4
        for (int i = 0; i < n; ++i)
            runaway |= runsAway (data[i]);
        return runaway != 0;
    }

    /** channelRunsAway, copying the channel on the way. */
    FENDRIL_VECTOR_CLONES
    bool copyChannelRunsAway (const float* data, float* copy, int n) noexcept
    {
        juce::int32 runaway = 0;
       #pragma GCC unroll 4
        for (int i = 0; i < n; ++i)
        {
            runaway |= runsAway (data[i]);
            copy[i] = data[i];
        }
        return runaway != 0;
    }

    /** The mix in one pass over a channel: out = out * wet + dry * dryGain
        with a constant wet gain, or with the wet gain ramping from start by
        step per sample. With check, the result tells whether what out held
        before ran away. Plain float arithmetic, sample by sample, as a
        multiply followed by an add-with-multiply computes it (the AVX2 clones
        enable no fused multiply-add, so results are the same bits). */
    FENDRIL_VECTOR_CLONES
    bool mixConstantChannel (float* out, const float* dry, int n, float wet, float dryGain, bool check) noexcept
    {
        juce::int32 runaway = 0;
        if (check)
        {
           #pragma GCC unroll 2
            for (int i = 0; i < n; ++i)
            {
                runaway |= runsAway (out[i]);
                out[i] = out[i] * wet + dry[i] * dryGain;
            }
        }
        else
        {
           #pragma GCC unroll 2
            for (int i = 0; i < n; ++i)
                out[i] = out[i] * wet + dry[i] * dryGain;
        }
        return runaway != 0;
    }

    FENDRIL_VECTOR_CLONES
    bool mixRampChannel (float* out, const float* dry, int n, float start, float step, bool check) noexcept
    {
        juce::int32 runaway = 0;
        for (int i = 0; i < n; ++i)
        {
            const auto w = start + (float) i * step;
            runaway |= check ? runsAway (out[i]) : 0;
            out[i] = out[i] * w + dry[i] * (1.0f - w);
        }
        return runaway != 0;
    }

    /** The fully dry channel: out = dry, testing what out held before. */
    FENDRIL_VECTOR_CLONES
    bool replaceChannelRunsAway (float* out, const float* dry, int n) noexcept
    {
        juce::int32 runaway = 0;
        for (int i = 0; i < n; ++i)
        {
            runaway |= runsAway (out[i]);
            out[i] = dry[i];
        }
        return runaway != 0;
    }

}

//==============================================================================
InternalPlugin::InternalPlugin (const BusesProperties& buses)
    : juce::AudioPluginInstance (buses)
{
    MySharedData::installStyleSheet();
    configureBaseParameters();
    enabledValues = intPlugEnabled.getValueObject();
    mixValues = mix.getValueObject();

    loadSaveThread = std::make_unique<PlugLoadSave> (*this);
    presetSearcher = std::make_unique<PresetSearcher> (*this);

    saveBroadcaster.addChangeListener (this);
    webClient.addChangeListener (this);
    API_Adaptor::setUserTree (sharedData->getUserTree());
    meta.addListener (this);
    state.addListener (this);
    publishMeta();

    messageThreadTasks.start();
}

InternalPlugin::~InternalPlugin()
{
    closeWindows();

    // The JUCE processor deletes the registered parameters only after this
    // class is gone: whatever they still owe the host is settled now.
    for (auto* p : params)
        p->closeHostTraffic();
    for (auto* p : { &intPlugEnabled, &mix, &live })
        p->closeHostTraffic();

    stopLoadSaveThread();

    presetSearcher->stopThread (searcherStopWaitMs);
    presetSearcher.reset();

    {
        // A host may destroy its processors on a thread of its own: what the
        // message thread runs for this processor (a hand-over of the stopped
        // jobs, a message that checked its weak reference) ends, and listeners
        // are removed, with the message thread held, as they were added on it.
        const TimedMessageLock held (messageThreadTasks.messageThreadAnswered ? listenerLockWaitMs : unansweredLockWaitMs);

        // Settings the job read are written back below: taken over first if
        // the message thread has not done so yet.
        messageThreadTasks.cancelPendingUpdate();
        if (const auto loaded = handedOverSettings.take(); loaded.isValid())
            adoptSettingsTree (loaded);

        masterReference.clear();

        live.removeChangeListener (this);
        meta.removeListener (this);
        state.removeListener (this);
        saveBroadcaster.removeChangeListener (this);
        webClient.removeChangeListener (this);
    }

    if (mainInstance)
        saveSettings();

    // The JUCE processor owns what was registered; the list owns only the rest.
    for (int i = std::min (getParameters().size(), params.size()); --i >= 0;)
        params.remove (i, false);

    // The thread must not outlive its processor.
    loadSaveThread->stopThread (threadDestructionWaitMs);
    loadSaveThread.reset();
}

void InternalPlugin::closeWindows()
{
    SettingsWindow::closeWindowsOf (this);
}

void InternalPlugin::stopLoadSaveThread()
{
    // The ticks start jobs and call the product's hooks: they end first, as
    // do developer jobs.
    messageThreadTasks.stopForGood();
    stopPresetScanners();

    loadSaveThread->refuseJobs();
    loadSaveThread->stopThread (threadStopWaitMs);
}

void InternalPlugin::configureBaseParameters()
{
    mix.setDisplayName ("Mix");
    mix.setUnits ("%");
    mix.setBothRanges (0.0f, 100.0f);
    mix.setRange (0.0f, 100.0f);
    mix.setValueNormalised (1.0f, true, 0.0);
    mix.setDefaultValue (1.0f);

    live.setDisplayName ("Live");
    live.setRealValue (0.0f);
    live.learnMode = MidiParam::toggleMode;
    live.getValueObject()->isSwitch = true;
    live.getValueObject()->setColour (liveColour);
    live.addChangeListener (this);

    intPlugEnabled.setDisplayName ("Enabled");
    intPlugEnabled.setRealValue (1.0f);
    intPlugEnabled.setDefaultValue (1.0f);
    intPlugEnabled.learnMode = MidiParam::toggleMode;
    intPlugEnabled.getValueObject()->isSwitch = true;
    intPlugEnabled.stateKind = 1;
    intPlugEnabled.getValueObject()->setColour (enabledColourDimmed);

    if (auto* skin = StyleSheet::getDefault())
    {
        // The icons in the skin's colours: the buttons mix their own colour into these.
        const auto takeIcon = [skin] (MidiParam& p, int index)
        {
            auto& icon = p.getValueObject()->icons[0];
            icon.shape = skin->getIcon (index).getPath();
            icon.fill = skin->getIcon (index).getFill();
            icon.strokeFill = skin->getIcon (index).getStrokeFill();
        };
        takeIcon (intPlugEnabled, SkinIcons::knob);
        takeIcon (live, SkinIcons::lightning);
    }
}

void InternalPlugin::loadSettingsOnce()
{
    // Any thread (the host prepares on its own): the flag, not the settings
    // tree, marks the request, so later calls return at once.
    if (! mainInstance || settingsRequested.exchange (true))
        return;

    if (! loadSaveThread->startJob (PlugLoadSave::settingsJob, {}))
    {
        messageThreadTasks.pendingSettings = true;
        messageThreadTasks.wake();
    }
}

void InternalPlugin::registerParameters()
{
    for (int i = getParameters().size(); i < params.size(); ++i)
    {
        auto* p = params.getUnchecked (i);
        juce::AudioProcessor::addParameter (p);
        p->addListener (this);
    }

    requestUserInfoOnce();
}

bool InternalPlugin::startPresetScanner (int job)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Developer rights belong to a signed-in developer account alone.
    if (loadSaveThread->isRefusingJobs() || ! sharedData->isLoggedIn() || ! sharedData->isDeveloperAccount())
        return false;

    for (int i = scanners.size(); --i >= 0;)
        if (! scanners.getUnchecked (i)->isThreadRunning())
            scanners.remove (i);

    auto* scanner = scanners.add (std::make_unique<Preset_Scanner> (*this));
    scanner->job = job;
    return scanner->startThread (juce::Thread::Priority::background);
}

void InternalPlugin::stopPresetScanners()
{
    for (auto* scanner : scanners)
        scanner->signalThreadShouldExit();

    scanners.clear();
}

//==============================================================================
bool InternalPlugin::isLoading() const
{
    // Values being applied on some thread are a load in progress.
    if (statesBeingApplied.load() > 0)
        return true;

    return loadSaveThread->isThreadRunning() && loadSaveThread->getJob() == PlugLoadSave::settingsJob;
}

bool InternalPlugin::isSaving() const
{
    const auto job = loadSaveThread->getJob();
    return loadSaveThread->isThreadRunning() && (job == 1 || job == PlugLoadSave::savePresetJob);
}

//==============================================================================
void InternalPlugin::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    const juce::ScopedLock sl (getCallbackLock());

    setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    dryBuffer.setSize (2, 2 * maximumBlockSize, false, false, true);
    workingMidi.ensureSize ((size_t) midiBytesPerBlock);

    if (mainInstance)
    {
        if (juce::PluginHostType().isBitwigStudio())
            MidiParam::directGestureReporting = false;

        sharedData->sampleRate.store (sampleRate);
        sharedData->blockSize.store (maximumBlockSize);
    }

    prepareAudio (sampleRate, maximumBlockSize);
}

void InternalPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const ScopedRealtimeThread audioThread;

    if (getSampleRate() <= 0.0)
        return;

    const auto numSamples = buffer.getNumSamples();
    const auto start = numSamples > loadMeasureMinSamples ? BlockClock::now() : BlockClock::Stamp {};

    if (numSamples == 0)
        return;

    if (getPlayHead() == nullptr)
    {
        buffer.clear();
        return;
    }

    if (mainInstance)
    {
        // Whether a preset is current is checked on the message thread.
        if (loadsDefaultPreset && ! stateRestored.load() && ! isLoading() && ! isSaving())
        {
            stateRestored = true;
            messageThreadTasks.loadDefaultPreset = true;
            messageThreadTasks.wake();
        }

        if (wrapperType == wrapperType_Standalone)
            sharedData->playHead.advance (numSamples, (float) getSampleRate());
        else
            sharedData->playHead.syncFromHost (getPlayHead());
    }

    workingMidi.clear();
    if (! midi.isEmpty())
        workingMidi.addEvents (midi, 0, -1, 0);
    processMidiAndAutomation (numSamples, workingMidi);
    midi.clear();

    if (isLoading() || isSaving())
    {
        buffer.clear();
        workingMidi.clear();
        return;
    }

    // The main instance guards the input, keeps a dry copy (unless the block
    // stays fully wet, when the mix would not read it), and after the product
    // guards its output and mixes, in one pass over each channel.
    const auto wet = mainInstance ? getWetAmount() : 0.0f;

    if (mainInstance)
    {
        const auto keepsDry = ! (juce::approximatelyEqual (previousWet, wet) && previousWet == 1.0f);
        dryBuffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);

        if (guardInput (buffer, keepsDry))
            runawayOutputSilenced();
    }

    processAudio (buffer, workingMidi);

    if (mainInstance)
    {
        if (isLoading() || isSaving() || dryBuffer.getNumChannels() == 0)
        {
            if (guardOutput (buffer))
                runawayOutputSilenced();
        }
        else if (mixDryWet (buffer, wet, true))
        {
            runawayOutputSilenced();
        }
    }

    if (! workingMidi.isEmpty())
        midi.addEvents (workingMidi, 0, numSamples, 0);

    if (numSamples > loadMeasureMinSamples)
    {
        const auto elapsed = BlockClock::secondsSince (start);
        processorLoad.store ((float) (elapsed / ((double) numSamples / getSampleRate())), std::memory_order_relaxed);
    }
}

bool InternalPlugin::guardOutput (juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.hasBeenCleared())
        return false;

    bool silenced = false;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        if (channelRunsAway (buffer.getReadPointer (c), buffer.getNumSamples()))
        {
            juce::FloatVectorOperations::clear (buffer.getWritePointer (c), buffer.getNumSamples());
            silenced = true;
        }
    }
    return silenced;
}

bool InternalPlugin::guardInput (juce::AudioBuffer<float>& buffer, bool keepDry) noexcept
{
    if (! keepDry)
        return guardOutput (buffer);

    // As guardOutput followed by a copy into the dry buffer (sized like the block).
    if (buffer.hasBeenCleared())
    {
        dryBuffer.clear();
        return false;
    }

    const auto n = buffer.getNumSamples();
    bool silenced = false;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        if (copyChannelRunsAway (buffer.getReadPointer (c), dryBuffer.getWritePointer (c), n))
        {
            juce::FloatVectorOperations::clear (buffer.getWritePointer (c), n);
            juce::FloatVectorOperations::clear (dryBuffer.getWritePointer (c), n);
            silenced = true;
        }
    }
    return silenced;
}

float InternalPlugin::getWetAmount() const noexcept
{
    // The processor keeps the enable switch's value object alive: while the
    // switch still uses it, it is read without the switch's reader gate.
    const auto* enabled = intPlugEnabled.getValueObject();
    if (enabled == nullptr)
        return 0.0f;

    const auto on = enabled == enabledValues.get() ? enabledValues->getValue() : intPlugEnabled.getRealValue();
    if (on == 0.0f)
        return 0.0f;

    // Likewise "Mix", as MidiParam::getNormalisedValue computes it.
    if (const auto* values = mix.getValueObject(); values == mixValues.get())
    {
        const auto& full = values->getFullRange();
        return full.convertTo0to1 (full.snapToLegalValue (values->getValue()));
    }

    return mix.getNormalisedValue();
}

void InternalPlugin::applyDryWetMix (juce::AudioBuffer<float>& buffer) noexcept
{
    if (isLoading() || isSaving() || dryBuffer.getNumChannels() == 0)
        return;

    mixDryWet (buffer, getWetAmount(), false);
}

bool InternalPlugin::mixDryWet (juce::AudioBuffer<float>& buffer, float wet, bool guard) noexcept
{
    const auto n = buffer.getNumSamples();
    const auto start = previousWet;
    const auto end = wet;
    previousWet = wet;

    const auto constant = juce::approximatelyEqual (start, end);
    const auto channels = std::min (buffer.getNumChannels(), dryBuffer.getNumChannels());
    const auto check = guard && ! buffer.hasBeenCleared();
    bool silenced = false;

    // Channels that the mix does not reach are only guarded.
    for (int c = channels; check && c < buffer.getNumChannels(); ++c)
    {
        if (channelRunsAway (buffer.getReadPointer (c), n))
        {
            juce::FloatVectorOperations::clear (buffer.getWritePointer (c), n);
            silenced = true;
        }
    }

    for (int c = 0; c < channels; ++c)
    {
        auto* out = buffer.getWritePointer (c);
        const auto* dry = dryBuffer.getReadPointer (c);

        if (constant && start == 0.0f)
        {
            // Fully dry: the input passes untouched, bit for bit.
            if (check)
                silenced = replaceChannelRunsAway (out, dry, n) || silenced;
            else
                juce::FloatVectorOperations::copy (out, dry, n);
            continue;
        }

        if (constant && start == 1.0f)
        {
            // Fully wet.
            if (check && channelRunsAway (out, n))
            {
                juce::FloatVectorOperations::clear (out, n);
                silenced = true;
            }
            continue;
        }

        const auto dryGain = 1.0f - start;
        const auto step = (end - start) / (float) n;
        const auto mixChannel = [&] (bool withCheck)
        {
            return constant ? mixConstantChannel (out, dry, n, start, dryGain, withCheck)
                            : mixRampChannel (out, dry, n, start, step, withCheck);
        };

        if (mixChannel (check))
        {
            // The product's output is dropped: the channel mixes silence with the dry signal.
            juce::FloatVectorOperations::clear (out, n);
            mixChannel (false);
            silenced = true;
        }
    }

    audioNode.updateGains();
    audioNode.applyGains (buffer);
    return silenced;
}

void InternalPlugin::processMidiAndAutomation (int numSamples, juce::MidiBuffer& midi) noexcept
{
    if (mainInstance)
    {
        for (const auto metadata : midi)
        {
            // Longer messages (system exclusive) would allocate as MidiMessages
            // and are neither program changes nor monitored.
            if (metadata.numBytes > 3)
                continue;

            const auto message = metadata.getMessage();

            if (message.isProgramChange())
            {
                // One preset step per program change, up to ten programs away;
                // farther jumps only set the new reference.
                const auto p = message.getProgramChangeNumber();
                const auto last = lastProgramNumber.exchange (p);

                if (last >= 0 && p > last && p <= last + 10)
                    messageThreadTasks.presetSteps.fetch_add (1);
                else if (last >= 0 && p < last && p >= last - 10)
                    messageThreadTasks.presetSteps.fetch_sub (1);
                messageThreadTasks.wake();
            }

            sharedData->pushMonitoredMidi (message);
        }
    }

    const auto registered = std::min (getParameters().size(), params.size());

    if (! midi.isEmpty())
        midiMapIndex.process (params, registered, midi, learnOutput);

    for (int i = 0; i < registered; ++i)
    {
        auto* p = params.getUnchecked (i);
        if (p->isAutomated())
            p->getAutomatorIfExists()->process (numSamples, getPlayHead());
        p->advanceRamp (numSamples);
    }
}

//==============================================================================
void InternalPlugin::setLiveMode (bool on)
{
    intPlugEnabled.getValueObject()->setColour (on ? liveColour : enabledColour);

    if (live.getRealValue() != 0.0f && ! on && intPlugEnabled.getRealValue() != 1.0f)
        intPlugEnabled.setValueNormalised (intPlugEnabled.getNormalisableRange().convertTo0to1 (1.0f), true, 0.0);

    // Set only when it changes: a range that cannot reach 1 (a damaged settings
    // file) would otherwise announce a change, call this again, and never end.
    if ((live.getRealValue() != 0.0f) != on)
        live.setRealValue (on ? 1.0f : 0.0f);

    intPlugEnabled.learnMode = on ? MidiParam::momentaryMode : MidiParam::toggleMode;
    intPlugEnabled.sendChangeMessage();
}

void InternalPlugin::parameterValueChanged (int index, float)
{
    // A value that a loaded state set is no change of the preset.
    if (index < 0 || MidiParam::isDeliveringLoadedValue())
        return;

    // The host's automation arrives here on the audio thread: the dirty flag
    // lives in value trees, so it is set on the message thread.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        if (auto* p = getParamOrNull (index); p != nullptr && ! p->isMetaParameter())
        {
            messageThreadTasks.markDirty.store (true);
            messageThreadTasks.wake();
        }
        return;
    }

    if (isDirty() || isBusy())
        return;

    if (auto* p = getParamOrNull (index); p != nullptr && ! p->isMetaParameter())
        setDirty (true);
}

void InternalPlugin::parameterGestureChanged (int index, bool starting)
{
    if (juce::isPositiveAndBelow (index, (int) gesturesInProgress.size() * 64))
    {
        auto& word = gesturesInProgress[(size_t) index / 64];
        const auto bit = (juce::uint64) 1 << (index % 64);
        if (starting)
            word.fetch_or (bit);
        else
            word.fetch_and (~bit);
    }

    bool active = false;
    for (const auto& word : gesturesInProgress)
        active = active || word.load() != 0;

    if (live.getRealValue() == 0.0f)
        return;

    const auto enabledOn = intPlugEnabled.getRealValue() != 0.0f;
    if (enabledOn == active)
        return;

    intPlugEnabled.beginGesture();
    const auto target = active ? 1.0f : 0.0f;
    if (intPlugEnabled.getRealValue() != target)
        intPlugEnabled.setValueNormalised (intPlugEnabled.getNormalisableRange().convertTo0to1 (target), true, 0.0);
    intPlugEnabled.endGesture();
}

void InternalPlugin::MessageThreadTasks::stopForGood()
{
    if (isRunning())
        messageThreadAnswered = stopWhileGoing (listenerLockWaitMs, runningTickWaitMs);
}

bool InternalPlugin::MessageThreadTasks::tick()
{
    // A tick that was running when the processor began to go starts no
    // further work: each step below looks first.
    owner.adoptHandedOverTrees();
    bool handedOver = false;

    if (isRunning() && savedPreset.exchange (false))
    {
        handedOver = true;
        owner.setDirty (false);
    }

    if (isRunning() && startLibrarySync.exchange (false))
    {
        handedOver = true;
        owner.presetSearcher->startLibrarySync();
    }

    if (isRunning() && markDirty.exchange (false))
    {
        handedOver = true;
        if (! owner.isDirty() && ! owner.isBusy())
            owner.setDirty (true);
    }

    if (isRunning() && loadDefaultPreset.exchange (false))
    {
        handedOver = true;
        if (owner.getCurrentPresetName().isEmpty())
            owner.loadPresetByName (owner.defaultPresetName);
    }

    auto steps = isRunning() ? presetSteps.exchange (0) : 0;
    handedOver = handedOver || steps != 0;
    for (; steps != 0 && isRunning(); steps += steps > 0 ? -1 : 1)
    {
        if (steps > 0)
            owner.nextPreset();
        else
            owner.previousPreset();
    }

    if (isRunning() && ! owner.loadSaveThread->isThreadRunning())
    {
        if (pendingSettings.exchange (false))
            owner.startOrQueueJob (PlugLoadSave::settingsJob);
        else if (pendingSave.exchange (false))
            owner.startOrQueueJob (PlugLoadSave::savePresetJob);
    }

    // A job waiting for the running one keeps the looks quick too.
    return handedOver || pendingSettings.load() || pendingSave.load();
}

void InternalPlugin::startOrQueueJob (int job)
{
    if (loadSaveThread->isRefusingJobs())
        return;

    if (! loadSaveThread->isThreadRunning())
    {
        // The save job only writes the file: what it writes is taken here,
        // on the message thread that owns the trees.
        juce::ValueTree jobTree;
        if (job == PlugLoadSave::savePresetJob)
        {
            jobTree = buildPresetRecord();
            if (! jobTree.isValid())
                return;
        }

        if (loadSaveThread->startJob (job, jobTree))
            return;
    }

    // Busy: carried out when the running job has ended, not dropped.
    if (job == PlugLoadSave::settingsJob)
        messageThreadTasks.pendingSettings = true;
    else if (job == PlugLoadSave::savePresetJob)
        messageThreadTasks.pendingSave = true;
    messageThreadTasks.wake();
}

//==============================================================================
juce::String InternalPlugin::getCurrentPresetName() const
{
    for (const auto* key : { "name", "preset_name", "presetName" })
        if (const auto name = meta.getProperty (key).toString(); name.isNotEmpty())
            return name;

    return {};
}

void InternalPlugin::setDirty (bool dirty)
{
    if (meta.isValid())
    {
        meta.setProperty ("dirty", dirty, nullptr);
        state.setProperty ("dirty", dirty, nullptr);
    }

    sendChangeMessage();
}

bool InternalPlugin::isDirty() const
{
    return (bool) meta.getProperty ("dirty", true);
}

void InternalPlugin::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &saveBroadcaster)
        startOrQueueJob (PlugLoadSave::savePresetJob);
    else if (source == &live)
        setLiveMode (live.getRealValue() != 0.0f);
    else if (source == &webClient)
        handleApiReply();
}

void InternalPlugin::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == meta || tree.isAChildOf (meta))
        publishMeta();

    if (isDirty() || isBusy())
        return;

    for (auto* p : params)
    {
        if (p->paramState == tree && ! p->isMetaParameter())
        {
            setDirty (true);
            return;
        }
    }

    if (property.toString().equalsIgnoreCase ("dirty") && (bool) tree.getProperty (property))
        setDirty (true);
}

void InternalPlugin::downloadPreset (const juce::String& name)
{
    webClient.downloadPresetFor (name, this);
}

bool InternalPlugin::isDownloadingPreset (const juce::File& file) const
{
    return file != juce::File() && webClient.isDownloading (file.getFullPathName());
}

juce::Component* InternalPlugin::createDebugComponent()
{
    sharedData->debugMode = true;
    return nullptr;
}

//==============================================================================
bool InternalPlugin::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.inputBuses.isEmpty() || layouts.outputBuses.isEmpty())
        return false;

    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    return ! in.isDisabled() && in.size() <= 2 && in == out;
}

void InternalPlugin::fillInPluginDescription (juce::PluginDescription& d) const
{
    d.name = getName();
    d.descriptiveName = getName();
    d.fileOrIdentifier = getName();
    d.pluginFormatName = PluginIdentity::descriptionFormat;
    d.manufacturerName = PluginIdentity::makerName;
    d.category = PluginIdentity::descriptionCategory;
    d.version = PluginIdentity::versionString;
    d.uniqueId = uniqueId;
    d.deprecatedUid = uniqueId;
    d.lastFileModTime = juce::Time (0);
    d.numInputChannels = getTotalNumInputChannels();
    d.numOutputChannels = getTotalNumOutputChannels();
    d.isInstrument = getTotalNumInputChannels() == 0 || wrapperType == wrapperType_Standalone;
}

const juce::String InternalPlugin::getProgramName (int)
{
    // Hosts and validators reject a program without a name.
    return MySharedData::getProductName();
}

void InternalPlugin::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    if (newPlayHead != nullptr && newPlayHead != getPlayHead())
        juce::AudioProcessor::setPlayHead (newPlayHead);
}

juce::AudioProcessorEditor* InternalPlugin::createEditor()
{
    StyleSheet::makeDefault();
    return new AP_Editor (createUIComponent(), this);
}

//==============================================================================
InternalPlugin::PlugLoadSave::PlugLoadSave (InternalPlugin& o)
    : juce::Thread ("Plug Load-Save Thread"), owner (o)
{
}

InternalPlugin::PlugLoadSave::~PlugLoadSave()
{
    refuseJobs();
    stopThread (threadDestructionWaitMs);
}

bool InternalPlugin::PlugLoadSave::startJob (int newJob, juce::ValueTree newTree)
{
    if (refusing.load() || isThreadRunning())
        return false;

    job = newJob;
    tree = newTree;
    return startThread();
}

void InternalPlugin::PlugLoadSave::run()
{
    const juce::ScopedLock sl (owner.loadSaveLock);

    switch (job.load())
    {
        case settingsJob:
            owner.loadSettings();
            owner.sendChangeMessage();
            break;

        case savePresetJob:
            owner.runSaveJob (tree);
            break;

        default:
            break;
    }
}
