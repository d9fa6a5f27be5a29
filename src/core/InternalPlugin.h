#pragma once

#include "content/API_Adaptor.h"
#include "core/IdlingTimer.h"
#include "core/MergedPresetList.h"
#include "core/MySharedData.h"
#include "core/TreeSlot.h"
#include "dsp/AudioNode.h"
#include "params/MidiMapIndex.h"
#include "params/ObjectWithParamArray.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>

class Preset_Scanner;

/** The framework's base processor: the product and the processors it embeds
    derive from it. It owns the parameter list and three parameters of its own
    (enable, mix, live), the state trees, the channel strip and the load-save
    thread, runs the audio road around the product's hook, and declares the
    hooks through which a product supplies its audio, editor and extra state. */
class InternalPlugin : public juce::AudioPluginInstance,
                       public juce::Value::Listener,
                       public juce::ChangeBroadcaster,
                       public ObjectWithParamArray,
                       public juce::ChangeListener,
                       public juce::ValueTree::Listener,
                       public juce::AudioProcessorParameter::Listener
{
public:
    explicit InternalPlugin (const BusesProperties& buses);
    ~InternalPlugin() override;

    //==============================================================================
    /** Starts the load-save thread with the settings job, once, on the main instance. */
    void loadSettingsOnce();

    /** Hands the parameters of the list that the host does not have yet to
        the JUCE processor and listens to them. */
    void registerParameters();

    /** Refuses further jobs and waits for the running one, after stopping
        the message thread's ticks (which start jobs and call the product's
        hooks as well) and waiting for a tick running there. Every product's
        destructor calls it first, because a job calls the product's hooks. */
    void stopLoadSaveThread();

    /** Deletes the windows that show this processor's screens, wherever they
        are; other processors' windows stay. Every product's destructor calls
        it first, while the members those screens use still exist; the base
        destructor calls it again for windows that use only the base. */
    void closeWindows();

    //==============================================================================
    const juce::String getName() const override { return "Plugin"; }

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioPluginInstance::processBlock;
    using juce::AudioPluginInstance::processBlockBypassed;

    bool isBusesLayoutSupported (const BusesLayout&) const override;
    void fillInPluginDescription (juce::PluginDescription&) const override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}

    const juce::String getInputChannelName (int index) const override  { return juce::String (index + 1); }
    const juce::String getOutputChannelName (int index) const override { return juce::String (index + 1); }
    bool isInputChannelStereoPair (int) const override  { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }

    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Hooks for products, in this order.
    virtual bool isLoading() const;
    virtual bool isSaving() const;
    virtual void prepareAudio (double sampleRate, int blockSize) = 0;
    virtual void processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) = 0;

    /** The store's rule (isPresetTreeAccessible) for the current preset and
        the signed-in user. */
    virtual bool isCurrentPresetAccessible();
    virtual void setCurrentPresetOwned (bool owned);

    /** Makes the asset's "owned" and the library's record of its clip agree
        (either one owning makes both own it); false when neither owns it.
        True when there is no asset. */
    virtual bool syncAssetOwnership();
    virtual void setAssetOwned (bool owned);
    virtual void presetSaved (bool) {}
    virtual juce::Component* createUIComponent() = 0;
    virtual juce::Component* createDebugComponent();
    virtual void openFile (const juce::String&) {}
    virtual void loadExtraSettings (juce::ValueTree) {}

    /** Each handled store reply (pack and preset records, audio information,
        purchases), and each finished download, on the message thread. */
    virtual void apiReplyReceived (API_Adaptor::Result) {}
    virtual void assetReceived (API_Adaptor::Result) {}
    virtual void loadSettings();
    virtual void saveSettings();
    virtual void loadExtraState (juce::ValueTree) {}
    virtual void saveExtraState (juce::ValueTree) {}
    virtual void loadSession (juce::ValueTree) {}
    virtual void saveSession (juce::ValueTree) {}

    virtual void downloadPreset (const juce::String& name);
    virtual bool isDownloadingPreset (const juce::File& file) const;

    //==============================================================================
    // The web client's replies and the current preset's store records.

    /** Message thread: applies every stored reply of the web client, newest
        first, and removes each one it has seen. */
    void handleApiReply();

    /** The current preset's asset: its clip id (-1 without one), its link
        (download, else audio, else preview link; empty without one) and the
        local file of that link (empty without one). */
    int getCurrentPresetId() const;
    juce::URL getCurrentAssetUrl() const;

    /** The first link of an asset ("download_link", "audio_link", "preview_link"),
        as the address policy builds it; empty when it has none or the policy refuses it. */
    static juce::URL getAssetUrl (const juce::ValueTree& asset);
    juce::String getCurrentAssetFile() const;

    /** Asks the store for the current asset's audio information, and for
        the current preset's record (main instance only). On the message
        thread the request is always queued and its reply applied when it
        arrives: the message thread never waits for the network. On another
        thread, blocking sends it on that thread and returns once the reply
        is stored; the message thread then applies it. */
    void requestAssetInfo (bool blocking);
    void requestCurrentPresetInfo (bool blocking);

    /** Message thread: merges an audio-information record into the current
        asset (only the asset's own clip, or any clip while it has none) and
        fetches the asset's file when it is not on disk. */
    void updateAssetInfo (juce::ValueTree info);

    /** Once per process at start: the account's record, for a stored e-mail
        that has not been merged with the store's data yet. */
    void requestUserInfo();

    /** requestUserInfo on the main instance, the first time any processor asks. */
    void requestUserInfoOnce();

    /** A job runs, or settings read by one are not yet taken over by the
        message thread. The audio road waits only for the jobs themselves: a
        host that renders without running its message loop still hears it. */
    bool isBusy() const { return isLoading() || isSaving() || handedOverSettings.isPending(); }

    //==============================================================================
    // Host state. Trees (meta, state, settings) belong to the message thread;
    // a state handed over on another thread has its values applied on that
    // thread before the call returns, and its tree adopted by the message
    // thread when it next looks.
    juce::ValueTree buildStateTree (bool includeSession);
    void setStateFromData (const void* data, int sizeInBytes, bool keepSession);
    void applyStateTree (juce::ValueTree tree, bool keepSession);
    void applyLegacyXmlState (const juce::XmlElement& xml, bool keepSession);
    void saveNestedState (juce::ValueTree parent);
    void loadNestedState (juce::ValueTree parent);

    /** Message thread: takes over the trees that other threads handed over
        (host state, settings). Also run by the processor's timer. */
    void adoptHandedOverTrees();
    juce::String getStateTag() const;
    juce::ValueTree getMetaAsset();
    void resetMetaAndState();

    /** The current metadata becomes a copy of itself, no longer the catalogue
        entry of the preset it was loaded from (a preset saved as a new one). */
    void detachMeta();

    //==============================================================================
    // Preset files and navigation.
    juce::File getPluginPresetFolder() const;
    juce::File getPresetFile (const juce::String& name) const;
    /** Writes the current preset; returns the file written, or an empty
        juce::File when nothing could be written. */
    juce::File savePresetFile();

    /** Message thread: the preset record to write (metadata and state), or
        an invalid tree when nothing can be saved now. */
    juce::ValueTree buildPresetRecord();

    /** Any thread: writes a record built by buildPresetRecord. */
    bool writePresetRecord (const juce::ValueTree& record);

    /** Where writePresetRecord puts a record; an empty juce::File for names
        that cannot be files of ours. */
    juce::File getPresetTarget (const juce::ValueTree& record) const;

    /** A preset written by savePresetFileInBackground, as the message thread
        receives it. */
    struct WrittenPreset
    {
        juce::File file;               ///< empty when nothing could be written
        juce::ValueTree tree;          ///< the file as it reads back
        MergedPresetList presetList;   ///< the preset list at the save merged with the names on disk afterwards
    };

    /** Message thread: savePresetFile without waiting for the disk. The
        record is taken at the call; the file is written, read back and the
        preset folders listed on a worker, and `done` then runs on the message
        thread, right after the processor's change message. A processor gone
        by then drops the outcome: `done` never runs. False, with nothing
        started, when there is nothing to save now. */
    bool savePresetFileInBackground (std::function<void (WrittenPreset)> done);
    juce::ValueTree readPresetFile (const juce::File& file) const;
    void requestPresetDownload (const juce::String& name);

    /** A preset download failed or was refused: it is no longer the last one
        asked for (asking again fetches again), and the user is told. */
    void presetDownloadFailed (const juce::String& name, const juce::String& reason);
    void previousPreset();
    void nextPreset();
    void loadPresetAtIndex (int index);
    juce::StringArray getPackNames() const;
    juce::StringArray getPresetNames (const juce::String& pack) const;
    /** merged: the preset list merged with the names on disk beforehand (off
        the message thread); taken when made from the list as it is now,
        otherwise the names on disk are read here. */
    void refreshPresets (bool skipSearcher, std::optional<MergedPresetList> merged = {});

    /** Any thread: names merged with those of the preset files below the
        plug-in preset folder `root`, for setPresets or refreshPresets. */
    static MergedPresetList mergeWithPresetFiles (const juce::File& root, juce::StringArray names);
    juce::StringArray getPresetList();
    void importPresetFile (const juce::String& name);
    juce::String getLastRequestedPreset() const;
    void clearLastRequestedPreset();

    //==============================================================================
    // Preset catalogue.
    juce::ValueTree getPresetEntry (const juce::String& name);
    juce::ValueTree getPresetAsset (const juce::String& name);
    juce::ValueTree getMeta() { return meta; }
    void copyPresetMetadata (juce::ValueTree record);
    void registerPresetFile (const juce::File& file);

    /** registerPresetFile for a file savePresetFileInBackground wrote: it was
        read back, and the names on disk listed, on the worker. */
    void registerPresetFile (const WrittenPreset& written);
    void registerPresetFile (WrittenPreset&& written);
    /** The presets tree and the list of preset names (the names given,
        merged with those of the files on disk) are replaced. */
    void setPresets (juce::ValueTree tree, MergedPresetList fileNames = MergedPresetList());
    juce::ValueTree scanPresetFolders();

    //==============================================================================
    /** The dry/wet stage of the main instance, then the channel strip. */
    void applyDryWetMix (juce::AudioBuffer<float>& buffer) noexcept;

    /** The block's MIDI stage: monitor, learners and parameter LFOs. */
    void processMidiAndAutomation (int numSamples, juce::MidiBuffer& midi) noexcept;

    /** Live mode: "Enabled" is on only while some parameter is being moved. */
    void setLiveMode (bool on);

    //==============================================================================
    juce::String getCurrentPresetName() const;
    virtual bool loadPresetByName (const juce::String& name);

    void setDirty (bool dirty);
    bool isDirty() const;

    //==============================================================================
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { metaMayHaveChanged(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { metaMayHaveChanged(); }
    void valueChanged (juce::Value&) override {}
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { metaMayHaveChanged(); sendChangeMessage(); }
    void valueTreeParentChanged (juce::ValueTree&) override { metaMayHaveChanged(); sendChangeMessage(); }
    void valueTreeRedirected (juce::ValueTree&) override { metaMayHaveChanged(); sendChangeMessage(); }

    /** May arrive on the audio thread (host automation in the VST3 wrapper). */
    void parameterValueChanged (int index, float value) override;
    void parameterGestureChanged (int index, bool starting) override;

    //==============================================================================
    MySharedData& getSharedData() noexcept { return *sharedData; }
    float getProcessorLoad() const noexcept { return processorLoad.load (std::memory_order_relaxed); }

    /** The load-save thread: one job at a time, started by the processor. */
    class PlugLoadSave : public juce::Thread
    {
    public:
        explicit PlugLoadSave (InternalPlugin& owner);
        ~PlugLoadSave() override;

        /** Starts a job when the thread is idle and jobs are allowed; false otherwise. */
        bool startJob (int job, juce::ValueTree tree);

        /** From now on no job is started. */
        void refuseJobs() noexcept { refusing = true; }
        bool isRefusingJobs() const noexcept { return refusing.load(); }

        int getJob() const noexcept { return job.load(); }
        void run() override;

        enum Job { settingsJob = 0, savePresetJob = 3 };

    private:
        InternalPlugin& owner;
        std::atomic<int> job { -1 };
        juce::ValueTree tree;
        std::atomic<bool> refusing { false };
    };

    /** Message thread: starts developer job 0 to 4 (Preset_Scanner) on a
        scanner of its own, for a signed-in developer account only; false
        when refused. Finished scanners are deleted on the next start. */
    bool startPresetScanner (int job);

    /** Stops and deletes every scanner (message thread). */
    void stopPresetScanners();

    /** The background sync of the library's preset entries with the preset files. */
    class PresetSearcher;
    PresetSearcher& getPresetSearcher() noexcept { return *presetSearcher; }

    //==============================================================================
    AudioNode audioNode;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::ChangeBroadcaster saveBroadcaster;
    std::atomic<float> processorLoad { 0.0f };
    bool mainInstance = false;
    std::atomic<int> lastProgramNumber { -1 };
    juce::CriticalSection loadSaveLock;
    juce::ValueTree packs { "packs" }, presets { "presets" }, meta { "meta" }, state { "state" }, settings { "settings" };
    API_Adaptor webClient;
    juce::StringArray presetList;
    bool presetListFilled = false;
    juce::StringArray favourites;
    bool armToRec = false;
    bool loadsDefaultPreset = true;
    /** Whether the product offers audio besides presets, so that its search
        screens may show their mode button; this one does not. */
    bool showSearchModeButton = false;
    juce::String defaultPresetName { "Default" };
    std::atomic<bool> stateRestored { false };
    int uniqueId = -1;

    MidiParam intPlugEnabled { "intPlugEnabled", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam mix { "Mix", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam live { "live", juce::NormalisableRange<float> (0.0f, 1.0f) };

protected:
    /** Called once a guard has silenced runaway output, so the product can
        clear filter memories that may hold non-finite values. Audio thread. */
    virtual void runawayOutputSilenced() noexcept { reset(); }

private:
    juce::AudioBuffer<float> dryBuffer;
    float previousWet = 0.0f;
    ParameterValueObject::Ptr enabledValues, mixValues;
    juce::MidiBuffer workingMidi, learnOutput;
    MidiMapIndex midiMapIndex; // audio thread

    std::unique_ptr<PlugLoadSave> loadSaveThread;
    std::unique_ptr<PresetSearcher> presetSearcher;
    juce::OwnedArray<Preset_Scanner> scanners;

    /** Host indices of the parameters whose change gesture is in progress;
        written from the message and audio threads without locking. */
    std::array<std::atomic<juce::uint64>, 4> gesturesInProgress {};

    /** Work that the audio thread hands to the message thread. */
    // The audio thread's hand-overs are looked for every 20 ms while they
    // come and every 50 ms after a look that found none: the audio thread
    // cannot wake a timer, and an idle plug-in should wake the message thread
    // seldom.
    struct MessageThreadTasks : IdlingTimer,
                                juce::AsyncUpdater
    {
        static constexpr int intervalMs = 20, idleIntervalMs = 50;

        explicit MessageThreadTasks (InternalPlugin& o) : IdlingTimer (intervalMs, idleIntervalMs, intervalMs), owner (o) {}
        ~MessageThreadTasks() override { cancelPendingUpdate(); }
        bool tick() override;
        void handleAsyncUpdate() override
        {
            if (isRunning())
                owner.adoptHandedOverTrees();
        }

        /** Stops the ticks for good while the processor goes, on whatever
            thread that is: with the message thread held, so that no tick is
            running when it returns; when the message thread does not answer
            in time, after a bounded wait for a running tick. Later calls
            return at once. */
        void stopForGood();

        InternalPlugin& owner;

        /** Whether the message thread let itself be held at stopForGood:
            one that did not is not waited for as long again. */
        std::atomic<bool> messageThreadAnswered { true };
        std::atomic<bool> markDirty { false }, loadDefaultPreset { false }, savedPreset { false }, startLibrarySync { false };
        std::atomic<int> presetSteps { 0 };

        // Job requests that arrived while another job ran: started once it ends.
        std::atomic<bool> pendingSettings { false }, pendingSave { false };
    };

    juce::CriticalSection nameLock;
    juce::String lastRequestedPreset;
    std::atomic<bool> settingsCompletelyLoaded { false }, settingsRequested { false };

    // Hand-over slots to the message thread, and the copy of the meta tree
    // that other threads build states from.
    TreeSlot handedOverState, handedOverSettings, publishedMeta;
    std::atomic<bool> resetMetaOnAdoption { false };
    std::atomic<int> statesBeingApplied { 0 };

    void applyStateValues (juce::ValueTree tree);

    /** loadPresetByName with the preset's file already found. */
    bool loadPresetFromFile (const juce::String& name, const juce::File& file);

    /** Loads the next (+1) or previous (-1) preset of the list that has a file and loads. */
    void stepPreset (int direction);

    void registerPresetTree (const juce::File& file, const juce::ValueTree& tree, std::optional<MergedPresetList> merged);

    /** Starts the library sync at the next tick, not inside the caller's message. */
    void startLibrarySyncSoon();

    // The web client's replies, one at a time (message thread).
    void applyReply (const API_Adaptor::Result& reply);
    void applyPackRecord (const API_Adaptor::Result& reply);
    void applyPresetRecord (const API_Adaptor::Result& reply);
    void applyAudioInfo (const API_Adaptor::Result& reply);
    void applyPurchase (const API_Adaptor::Result& reply, bool presetPurchase);
    void applyUploadReply (const API_Adaptor::Result& reply);
    void applyDownloadedFile (const API_Adaptor::Result& reply);

    /** The preset whose download failed or was refused with this reply; empty for other replies. */
    juce::String failedPresetDownloadOf (const API_Adaptor::Result& reply) const;

    /** The meta tree on the message thread, else the copy published for other threads. */
    juce::ValueTree readableMeta() const;
    void adoptStateTree (juce::ValueTree tree, bool resetMetaFirst);
    void adoptSettingsTree (juce::ValueTree tree);
    void metaMayHaveChanged();
    void publishMeta();
    void runSaveJob (const juce::ValueTree& record);
    void startOrQueueJob (int job);
    void waitForLoadSaveThread();

    MessageThreadTasks messageThreadTasks { *this };

    bool guardOutput (juce::AudioBuffer<float>& buffer) noexcept;
    bool guardInput (juce::AudioBuffer<float>& buffer, bool keepDry) noexcept;
    float getWetAmount() const noexcept;

    /** The dry/wet stage with a wet amount already read; with guard, the
        product's runaway output is silenced on the way. True when it was. */
    bool mixDryWet (juce::AudioBuffer<float>& buffer, float wet, bool guard) noexcept;
    void configureBaseParameters();

    friend class PlugLoadSave;
    friend class PresetSearcher;

    JUCE_DECLARE_WEAK_REFERENCEABLE (InternalPlugin)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalPlugin)
};
