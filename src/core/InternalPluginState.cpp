// InternalPlugin: the host state, its legacy form and the load-save jobs.

#include "core/InternalPlugin.h"

#include "core/BoundedTreeReader.h"
#include "core/BoundedXml.h"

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
}

//==============================================================================
juce::ValueTree InternalPlugin::buildStateTree (bool includeSession)
{
    const auto tag = getStateTag();
    juce::ValueTree root (tag.isNotEmpty() ? tag : juce::String ("Plugin"));
    root.copyPropertiesAndChildrenFrom (meta, nullptr);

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
    setStateFromData (data, sizeInBytes, true);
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
        const auto text = juce::String::createStringFromData (static_cast<const char*> (data) + legacyHeaderBytes, available);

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

    waitForLoadSaveThread();

    // The trees are the message thread's: a host that hands over its state on
    // another thread has them swapped while that thread is held.
    const juce::MessageManagerLock messageThreadHeld (juce::Thread::getCurrentThread());
    juce::ignoreUnused (messageThreadHeld);

    copyPresetMetadata (tree);

    const auto asset = tree.getChildWithName (assetId);
    if (asset.isValid() && asset.hasProperty ("id"))
        updateAssetInfo (asset);

    if (! keepSession)
        tree.removeChild (tree.getChildWithName (sessionId), nullptr);

    state.removeListener (this);
    state = tree;
    state.addListener (this);

    if (mainInstance && (float) (double) tree.getProperty (productVersionId, 0.0) != MySharedData::getVersionNumber())
        requestCurrentPresetInfo (false);

    loadBroadcaster.sendChangeMessage();
}

void InternalPlugin::runApplyStateJob (juce::ValueTree tree)
{
    const auto shouldStop = [this] { return loadSaveThread->threadShouldExit(); };

    if (! tree.isValid() || tree.getNumChildren() == 0 || shouldStop())
        return;

    if (! mainInstance)
        intPlugEnabled.loadValueObjectState (tree);

    const auto session = tree.getChildWithName (sessionId);

    for (auto* p : params)
        if (p->stateKind == 0 || (p->stateKind == 1 && session.isValid()))
            p->loadValueObjectState (tree);

    if (shouldStop())
        return;

    audioNode.loadState (tree);

    if (session.isValid())
        loadSession (session);

    loadExtraState (tree);

    if (defaultPresetName == getCurrentPresetName())
        setCurrentPresetOwned (true);

    if (mainInstance)
        loadSettingsOnce();

    setDirty (false);
    sendChangeMessage();
    messageThreadTasks.hostDisplayChanged = true;
}

void InternalPlugin::saveNestedState (juce::ValueTree parent)
{
    const juce::MessageManagerLock messageThreadHeld (juce::Thread::getCurrentThread());
    juce::ignoreUnused (messageThreadHeld);
    parent.addChild (buildStateTree (false), 0, nullptr);
}

void InternalPlugin::loadNestedState (juce::ValueTree parent)
{
    if (loadSaveThread->isThreadRunning())
    {
        loadSaveThread->signalThreadShouldExit();
        loadSaveThread->waitForThreadToExit (stopWaitMs);
    }

    const auto child = parent.getChildWithName (juce::Identifier (getStateTag().isNotEmpty() ? getStateTag() : "Plugin"));
    resetMetaAndState();
    copyPresetMetadata (child);
    updateAssetInfo (child.getChildWithName (assetId));

    if (child.isValid())
        applyStateTree (child, false);
}

//==============================================================================
void InternalPlugin::runSaveJob()
{
    savePresetFile();
    setDirty (false);
}
