// InternalPlugin: the host state, its legacy form and the load-save jobs.

#include "core/InternalPlugin.h"

#include "core/BoundedTreeReader.h"
#include "core/BoundedXml.h"
#include "platform/TextDecoding.h"

namespace
{
    constexpr int stopWaitMs = 5000;
    constexpr int legacyHeaderBytes = 8;
    const juce::Identifier sessionId ("session"), assetId ("asset"), dirtyId ("dirty"), productVersionId ("product_version");

    bool isLegacyHeader (const void* data, int size, int& textLength)
    {
        if (size <= legacyHeaderBytes)
            return false;

        const auto* bytes = static_cast<const juce::uint8*> (data);
        if (std::memcmp (bytes, "VC2!", 4) != 0)
            return false;

        textLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
        return textLength > 0;
    }
}

juce::String InternalPlugin::getStateTag() const
{
    return getName().retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

juce::ValueTree InternalPlugin::getMetaAsset()
{
    return meta.getOrCreateChildWithName (assetId, nullptr);
}

void InternalPlugin::resetMetaAndState()
{
    meta.removeListener (this);
    state.removeListener (this);
    meta = juce::ValueTree ("meta");
    state = juce::ValueTree ("state");
    meta.addListener (this);
    state.addListener (this);
    publishMeta();
}

void InternalPlugin::detachMeta()
{
    meta.removeListener (this);
    meta = meta.createCopy();
    meta.addListener (this);
    publishMeta();
}

void InternalPlugin::publishMeta()
{
    publishedMeta.put (meta.createCopy());
}

void InternalPlugin::metaMayHaveChanged()
{
    // Listener calls come from the thread that wrote the tree: only the
    // message thread writes the meta tree.
    if (juce::MessageManager::existsAndIsCurrentThread())
        publishMeta();
}

//==============================================================================
juce::ValueTree InternalPlugin::buildStateTree (bool includeSession)
{
    const auto tag = getStateTag();
    juce::ValueTree root (tag.isNotEmpty() ? tag : juce::String ("Plugin"));

    // Another thread builds from the copy the message thread published: the
    // meta tree itself may be changing meanwhile.
    root.copyPropertiesAndChildrenFrom (readableMeta(), nullptr);

    if (includeSession)
        saveSession (root.getOrCreateChildWithName (sessionId, nullptr));

    intPlugEnabled.saveValueObjectState (root);

    for (auto* p : params)
        if (p->stateKind == 0 || (p->stateKind == 1 && includeSession))
            p->saveValueObjectState (root);

    audioNode.saveState (root);
    saveExtraState (root);
    return root;
}

void InternalPlugin::getStateInformation (juce::MemoryBlock& destination)
{
    const auto tree = buildStateTree (true);
    destination.reset();
    juce::MemoryOutputStream out (destination, false);
    tree.writeToStream (out);
}

void InternalPlugin::setStateInformation (const void* data, int sizeInBytes)
{
    // The host reads every parameter back once this returns (VST3 hosts
    // through the controller's component state), so the values are set
    // without telling it of each one: a notification still on its way
    // would make the host send an older value back.
    const MidiParam::ScopedHostStateRestore restoring;
    setStateFromData (data, sizeInBytes, true);

    for (auto* p : params)
        p->dropPendingHostValue();
}

void InternalPlugin::setStateFromData (const void* data, int sizeInBytes, bool keepSession)
{
    stateRestored = true;

    if (data == nullptr || sizeInBytes <= 0)
        return;

    int textLength = 0;
    if (isLegacyHeader (data, sizeInBytes, textLength))
    {
        const auto available = juce::jmin (textLength, sizeInBytes - legacyHeaderBytes);
        // Not necessarily valid UTF-8 (a length may even end inside a character):
        // read it the lenient way, which falls back to a single-byte code page.
        const auto text = TextDecoding::fromBytes (static_cast<const char*> (data) + legacyHeaderBytes, (size_t) available);

        if (const auto xml = BoundedXml::parse (text))
        {
            applyLegacyXmlState (*xml, keepSession);
            return;
        }
    }

    // Host data is outside input: read with limits, so that damaged or hostile
    // data gives nothing instead of hanging or crashing.
    const auto tree = BoundedTreeReader::read (data, (size_t) sizeInBytes);
    if (tree.isValid())
        applyStateTree (tree, keepSession);
}

void InternalPlugin::applyLegacyXmlState (const juce::XmlElement& xml, bool keepSession)
{
    applyStateTree (BoundedXml::toValueTree (xml), keepSession);
}

void InternalPlugin::waitForLoadSaveThread()
{
    if (! loadSaveThread->isThreadRunning() || juce::Thread::getCurrentThread() == loadSaveThread.get())
        return;

    // The settings job is short and must finish: stopping it would leave the
    // stored MIDI maps and flags unread while this project is open, and then
    // written over with defaults at close. Any other job is asked to stop.
    if (loadSaveThread->getJob() != PlugLoadSave::settingsJob)
        loadSaveThread->signalThreadShouldExit();

    loadSaveThread->waitForThreadToExit (stopWaitMs);
}

void InternalPlugin::applyStateTree (juce::ValueTree tree, bool keepSession)
{
    if (! tree.isValid())
        return;

    // The tree is the caller's until it is handed over below.
    if (! keepSession)
        tree.removeChild (tree.getChildWithName (sessionId), nullptr);

    waitForLoadSaveThread();

    // Values first, on this thread, so that they are in place when the host's
    // call returns; the tree itself goes to the message thread.
    const juce::ScopedLock sl (loadSaveLock);
    applyStateValues (tree);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // A tree handed over earlier by another thread is older than this one.
        handedOverState.take();
        adoptStateTree (tree, resetMetaOnAdoption.exchange (false));
    }
    else
    {
        handedOverState.put (tree);
        messageThreadTasks.triggerAsyncUpdate();
    }
}

void InternalPlugin::applyStateValues (juce::ValueTree tree)
{
    // A valid root without children changes no parameter.
    if (tree.getNumChildren() == 0)
        return;

    // Loading: the audio road outputs silence meanwhile, and the changes are
    // not the user's (no dirty flag).
    statesBeingApplied.fetch_add (1);

    if (! mainInstance)
        intPlugEnabled.loadValueObjectState (tree);

    const auto session = tree.getChildWithName (sessionId);

    for (auto* p : params)
        if (p->stateKind == 0 || (p->stateKind == 1 && session.isValid()))
            p->loadValueObjectState (tree);

    audioNode.loadState (tree);

    if (session.isValid())
        loadSession (session);

    loadExtraState (tree);

    statesBeingApplied.fetch_sub (1);
}

void InternalPlugin::adoptStateTree (juce::ValueTree tree, bool resetMetaFirst)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (resetMetaFirst)
        resetMetaAndState();

    copyPresetMetadata (tree);

    const auto asset = tree.getChildWithName (assetId);
    if (asset.isValid() && asset.hasProperty ("id"))
        updateAssetInfo (asset);

    state.removeListener (this);
    state = tree;
    state.addListener (this);

    if (mainInstance && (float) (double) tree.getProperty (productVersionId, 0.0) != MySharedData::getVersionNumber())
        requestCurrentPresetInfo (false);

    // A state without children applied nothing: no clean flag, no host news.
    if (tree.getNumChildren() == 0)
        return;

    if (defaultPresetName == getCurrentPresetName())
        setCurrentPresetOwned (true);

    if (mainInstance)
        loadSettingsOnce();

    setDirty (false);
    sendChangeMessage();
    updateHostDisplay (ChangeDetails().withParameterInfoChanged (true).withProgramChanged (true));
}

void InternalPlugin::adoptHandedOverTrees()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (handedOverSettings.isPending())
        if (const auto tree = handedOverSettings.take(); tree.isValid())
            adoptSettingsTree (tree);

    if (handedOverState.isPending())
        if (const auto tree = handedOverState.take(); tree.isValid())
            adoptStateTree (tree, resetMetaOnAdoption.exchange (false));
}

void InternalPlugin::saveNestedState (juce::ValueTree parent)
{
    // Built on the calling thread: off the message thread from the published
    // copy of the meta tree, so nothing here waits for the message thread.
    parent.addChild (buildStateTree (false), 0, nullptr);
}

void InternalPlugin::loadNestedState (juce::ValueTree parent)
{
    auto child = parent.getChildWithName (juce::Identifier (getStateTag().isNotEmpty() ? getStateTag() : "Plugin"));

    // The meta and state trees start afresh from the nested state; that
    // happens where the trees are adopted.
    resetMetaOnAdoption = true;
    applyStateTree (child.isValid() ? child : juce::ValueTree ("state"), false);
}

//==============================================================================
void InternalPlugin::runSaveJob (const juce::ValueTree& record)
{
    writePresetRecord (record);
    messageThreadTasks.savedPreset = true;
    messageThreadTasks.wake();
}
