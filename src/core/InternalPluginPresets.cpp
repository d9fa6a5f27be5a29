// InternalPlugin: preset files, preset navigation and the preset catalogue.

#include "core/InternalPlugin.h"

#include "content/LibraryManager.h"
#include "content/PresetSearcher.h"
#include "core/PresetFile.h"
#include "core/PresetFileListing.h"
#include "core/PresetNames.h"
#include "core/SlicedWork.h"
#include "core/Shared.h"
#include "editor/MessageWindow.h"
#include "platform/BackgroundJobs.h"
#include "platform/FileOps.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace
{
    const juce::Identifier nameId ("name"), presetNameId ("preset_name"), productNameId ("product_name"),
                           productVersionId ("product_version"), packId ("pack"), idId ("id"), ownedId ("owned"),
                           stateId ("state"), assetId ("asset"), presetsId ("presets"), presetId ("preset");

    // The pack folder a record built for writing goes to; not written to the file.
    const juce::Identifier targetPackId ("targetPack");

    juce::CriticalSection downloadRequestLock;
    juce::String lastDownloadRequest;

    juce::String nameOf (const juce::File& f) { return f.getFileNameWithoutExtension(); }

    // A record as its file holds it: the target pack stays out.
    bool writeRecordTo (const juce::File& target, const juce::ValueTree& record)
    {
        auto preset = record.createCopy();
        preset.removeProperty (targetPackId, nullptr);

        if (! PresetFile::write (target, preset))
            return false;

        target.setLastModificationTime (juce::Time::getCurrentTime());
        return true;
    }

    // Every instance walks the same folders: one listing keeps what they read.
    PresetFileListing& presetFiles()
    {
        static PresetFileListing listing;
        return listing;
    }
}

//==============================================================================
juce::File InternalPlugin::getPluginPresetFolder() const
{
    return presetsFolder.getChildFile (getName());
}

juce::File InternalPlugin::getPresetFile (const juce::String& name) const
{
    // The name is compared, never used as a pattern: "*" or "?" in a name
    // from a state or the web service matches nothing but itself.
    if (! PresetNames::isSafe (name))
        return {};

    return presetFiles().newestNamed (getPluginPresetFolder(), name);
}

juce::ValueTree InternalPlugin::readPresetFile (const juce::File& file) const
{
    return PresetFile::read (file);
}

juce::File InternalPlugin::savePresetFile()
{
    if (const auto record = buildPresetRecord(); record.isValid() && writePresetRecord (record))
        return getPresetTarget (record);

    return {};
}

juce::ValueTree InternalPlugin::buildPresetRecord()
{
    if (isLoading())
        return {};

    meta.setProperty (productNameId, getName(), nullptr);
    meta.setProperty (productVersionId, "8.28", nullptr);

    juce::MemoryBlock stateData;
    getStateInformation (stateData);
    const auto hex = PresetFile::toHex (stateData);
    if (hex.isEmpty())
        return {};

    juce::ValueTree preset ("Preset");
    preset.appendChild (getMetaAsset().createCopy(), nullptr);
    for (int i = 0; i < meta.getNumProperties(); ++i)
        preset.setProperty (meta.getPropertyName (i), meta.getProperty (meta.getPropertyName (i)), nullptr);
    preset.setProperty (stateId, hex, nullptr);

    auto name = preset[nameId].toString();
    if (name.isEmpty())
        name = preset[presetNameId].toString();
    if (name.isEmpty() || ! PresetNames::isSafe (name))
        return {};
    preset.setProperty (presetNameId, name, nullptr);

    // Where it goes is decided here too: the account is the message thread's.
    const auto pack = sharedData->isDeveloperAccount() ? preset.getProperty (packId, "Core").toString() : juce::String ("User");
    preset.setProperty (targetPackId, pack, nullptr);
    return preset;
}

bool InternalPlugin::writePresetRecord (const juce::ValueTree& record)
{
    const juce::ScopedLock sl (loadSaveLock);

    const auto target = getPresetTarget (record);
    if (target == juce::File() || ! writeRecordTo (target, record))
        return false;

    sendChangeMessage();
    return true;
}

bool InternalPlugin::savePresetFileInBackground (std::function<void (WrittenPreset)> done)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto record = buildPresetRecord();
    const auto target = record.isValid() ? getPresetTarget (record) : juce::File();
    if (target == juce::File())
        return false;

    // The worker has a tree and a list of its own and touches nothing of the
    // processor, which may be gone before the file is written. The list it
    // merges with the names on disk is the one at the click: the outcome
    // takes the merged list as long as the preset list is still that one.
    // They travel behind one pointer, since the pool copies the job it is
    // given, and each copy of the list is a pass over every name.
    struct Payload
    {
        juce::ValueTree preset;
        juce::StringArray list;
    };

    BackgroundJobs::add ([payload = std::make_shared<Payload> (Payload { record.createCopy(), presetList }), target, root = getPluginPresetFolder(),
                          self = juce::WeakReference<InternalPlugin> (this), done = std::move (done)]() mutable
    {
        WrittenPreset written;
        if (writeRecordTo (target, payload->preset))
        {
            written.file = target;
            written.tree = PresetFile::read (target);
            written.presetList = mergeWithPresetFiles (root, std::move (payload->list));
        }
        *payload = {};

        juce::MessageManager::callAsync ([self, written = std::move (written), done = std::move (done)]() mutable
        {
            if (auto* p = self.get())
            {
                if (written.file != juce::File())
                    p->sendChangeMessage();
                done (std::move (written));
            }
        });
    });

    return true;
}

juce::File InternalPlugin::getPresetTarget (const juce::ValueTree& record) const
{
    const auto name = record[presetNameId].toString();
    const auto packFolder = PresetNames::resolve (getPluginPresetFolder(), record[targetPackId].toString());

    if (packFolder == juce::File() || ! PresetNames::isSafe (name))
        return {};

    return PresetNames::resolve (packFolder, name + ".fx");
}

//==============================================================================
juce::String InternalPlugin::getLastRequestedPreset() const
{
    const juce::ScopedLock sl (nameLock);
    return lastRequestedPreset;
}

void InternalPlugin::clearLastRequestedPreset()
{
    const juce::ScopedLock sl (nameLock);
    lastRequestedPreset = {};
}

bool InternalPlugin::loadPresetByName (const juce::String& name)
{
    return loadPresetFromFile (name, getPresetFile (name));
}

bool InternalPlugin::loadPresetFromFile (const juce::String& name, const juce::File& file)
{
    {
        const juce::ScopedLock sl (nameLock);
        if (name == lastRequestedPreset || name == getCurrentPresetName())
            return false;
        lastRequestedPreset = name;
    }

    if (isDownloadingPreset (file))
        return false;

    if (! file.existsAsFile())
    {
        requestPresetDownload (name);
        return false;
    }

    meta.removeListener (this);
    meta = getPresetEntry (name);
    meta.addListener (this);
    state.removeListener (this);
    state = juce::ValueTree ("state");
    state.addListener (this);

    auto tree = readPresetFile (file);
    if (! tree.isValid())
        return false;

    const auto fileVersion = (double) tree.getProperty (productVersionId, -1.0);
    if (fileVersion == -1.0 || fileVersion + 0.1 < (double) MySharedData::getVersionNumber())
        requestCurrentPresetInfo (false);

    const auto catalogueVersion = (double) meta.getProperty (productVersionId, 0.0);
    if (fileVersion < catalogueVersion && catalogueVersion != 0.0)
        requestPresetDownload (name);

    const auto bytes = PresetFile::fromHex (tree[stateId].toString());
    if (bytes.isEmpty())
        return false;

    setStateFromData (bytes.getData(), (int) bytes.getSize(), false);
    tree.removeProperty (stateId, nullptr);
    copyPresetMetadata (tree);
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
    sendChangeMessage();
    return true;
}

void InternalPlugin::requestPresetDownload (const juce::String& name)
{
    {
        const juce::ScopedLock sl (downloadRequestLock);
        if (name == lastDownloadRequest)
            return;
        lastDownloadRequest = name;
    }

    downloadPreset (name);
}

void InternalPlugin::presetDownloadFailed (const juce::String& name, const juce::String& reason)
{
    // Forgotten, so that asking for the preset again fetches it again.
    {
        const juce::ScopedLock sl (downloadRequestLock);
        if (name == lastDownloadRequest)
            lastDownloadRequest = {};
    }
    {
        const juce::ScopedLock sl (nameLock);
        if (name == lastRequestedPreset)
            lastRequestedPreset = {};
    }

    showMessageWindow ("Download Failed: " + name + (reason.isNotEmpty() ? " (" + reason + ")" : juce::String()));
}

void InternalPlugin::previousPreset()
{
    stepPreset (-1);
}

void InternalPlugin::nextPreset()
{
    stepPreset (1);
}

void InternalPlugin::stepPreset (int direction)
{
    // The names to step through follow the disk: a list from a sync that
    // started before the latest save cannot hide a preset, and a name whose
    // file is gone, or one that does not load, is passed over.
    presetFiles().stepFrom (getPluginPresetFolder(), getCurrentPresetName(), direction, [this] (const juce::String& name, const juce::File& file)
    {
        return PresetNames::isSafe (name) && loadPresetFromFile (name, file);
    });
}

void InternalPlugin::loadPresetAtIndex (int index)
{
    if (juce::isPositiveAndBelow (index, presetList.size()))
        loadPresetByName (presetList[index]);
}

juce::StringArray InternalPlugin::getPackNames() const
{
    juce::StringArray names;
    for (const auto& f : getPluginPresetFolder().findChildFiles (juce::File::findDirectories, false))
        names.add (f.getFileName());

    {
        // The packs tree may belong to the library, which other threads change under its lock.
        const juce::ScopedLock sl (sharedData->getLibraryManager()->getLock());
        for (const auto& pack : packs)
            names.addIfNotAlreadyThere (pack[nameId].toString());
    }

    names.removeEmptyStrings();
    names.sortNatural();
    return names;
}

juce::StringArray InternalPlugin::getPresetNames (const juce::String& pack) const
{
    const auto folder = pack.isEmpty() ? getPluginPresetFolder() : PresetNames::resolve (getPluginPresetFolder(), pack);

    juce::StringArray names;
    if (folder != juce::File() && folder.isDirectory())
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.fx"))
            names.add (nameOf (f));

    names.sortNatural();
    return names;
}

MergedPresetList InternalPlugin::mergeWithPresetFiles (const juce::File& root, juce::StringArray names)
{
    return MergedPresetList::make (presetFiles(), root, std::move (names));
}

void InternalPlugin::refreshPresets (bool skipSearcher, std::optional<MergedPresetList> merged)
{
    if (! skipSearcher)
        presetSearcher->startLibrarySync();

    presets = sharedData->getLibraryManager()->getSection (getName());

    if (presetsFolder.existsAsFile())
        presetsFolder.deleteFile();
    presetsFolder.createDirectory();

    // The list only ever grows: a merge made from another list than this one is not taken.
    auto list = merged.has_value() && merged->isMadeFrom (presetList) ? std::move (*merged) : MergedPresetList (presetList);
    presetList = std::move (list).take (presetFiles(), getPluginPresetFolder());
    sendChangeMessage();
}

juce::StringArray InternalPlugin::getPresetList()
{
    if (! presetListFilled)
    {
        presetListFilled = true;
        refreshPresets (true);
        refreshPresets (false);
    }

    return presetList;
}

void InternalPlugin::importPresetFile (const juce::String& name)
{
    const auto f = getPresetFile (name);
    if (f.existsAsFile())
    {
        registerPresetFile (f);
        sendChangeMessage();
    }
}

//==============================================================================
juce::ValueTree InternalPlugin::getPresetEntry (const juce::String& requested)
{
    auto name = requested;
    const auto current = getCurrentPresetName();
    if (name.equalsIgnoreCase (current) && name != current)
        name = current;

    for (auto child : presets)
        if (child[nameId].toString() == name)
            return child;

    juce::ValueTree entry ("Preset");
    entry.setProperty (nameId, name, nullptr);
    presets.appendChild (entry, nullptr);
    return entry;
}

juce::ValueTree InternalPlugin::getPresetAsset (const juce::String& name)
{
    return getPresetEntry (name).getOrCreateChildWithName (assetId, nullptr);
}

void InternalPlugin::copyPresetMetadata (juce::ValueTree record)
{
    const juce::ScopedTryLock stl (loadSaveLock);
    if (! stl.isLocked())
        return;

    if (record[nameId].toString().isEmpty() || record[productNameId].toString() != getName() || ! record.hasProperty (idId))
        return;

    auto entry = getPresetEntry (record[nameId].toString());
    if (entry == record)
        return;

    const auto entryId = (int) entry.getProperty (idId, -1);
    const auto recordId = (int) record.getProperty (idId, -1);

    if (entryId != -1 && entryId != recordId)
    {
        if (entry[nameId].toString().equalsIgnoreCase (record[nameId].toString())
            && entry[packId].toString().equalsIgnoreCase (record[packId].toString()))
        {
            entry.removeAllChildren (nullptr);
            entry.removeAllProperties (nullptr);
            entry.copyPropertiesAndChildrenFrom (record, nullptr);
        }
        return;
    }

    if (record.getType().toString().equalsIgnoreCase ("asset"))
        return;

    const auto entryVersion = (double) entry.getProperty (productVersionId, 0.0);
    const auto recordVersion = (double) record.getProperty (productVersionId, 0.0);
    if (entryVersion > recordVersion && entryVersion > 1.0)
        return;
    if (entryVersion < recordVersion && entryVersion > 1.0)
        requestPresetDownload (entry[nameId].toString());

    for (int i = 0; i < record.getNumProperties(); ++i)
    {
        const auto property = record.getPropertyName (i);
        const auto key = property.toString();
        const auto value = record.getProperty (property);

        if (key.equalsIgnoreCase ("state") || key.equalsIgnoreCase ("dirty"))
            continue;
        if ((key.equalsIgnoreCase ("name") || key.equalsIgnoreCase ("preset_name")) && value.toString().isEmpty())
            continue;

        if (key.equalsIgnoreCase ("id"))
        {
            if (! entry.hasProperty (property))
                entry.setProperty (property, value, nullptr);
            continue;
        }

        if (key.equalsIgnoreCase ("owned"))
        {
            if (! (bool) entry.getProperty (property, false) && (bool) value)
                entry.setProperty (property, true, nullptr);
            continue;
        }

        if (key == "download_link" && value.toString().endsWith ("fx"))
            continue;

        if (value.toString() != entry.getProperty (property).toString())
            entry.setProperty (property, value, nullptr);
    }

    for (const auto* key : { "presetGroup", "preset_group", "group", "userEmail", "pluginVersion", "cratwick_asset_id", "cratewick_producer_name" })
        entry.removeProperty (key, nullptr);

    sendChangeMessage();
}

void InternalPlugin::registerPresetFile (const juce::File& file)
{
    registerPresetTree (file, readPresetFile (file), std::nullopt);
}

void InternalPlugin::registerPresetFile (const WrittenPreset& written)
{
    registerPresetTree (written.file, written.tree, written.presetList);
}

void InternalPlugin::registerPresetFile (WrittenPreset&& written)
{
    registerPresetTree (written.file, written.tree, std::move (written.presetList));
}

void InternalPlugin::registerPresetTree (const juce::File& file, const juce::ValueTree& tree, std::optional<MergedPresetList> merged)
{
    if (! tree.isValid())
    {
        for (auto child : presets)
        {
            if (child[nameId].toString() == nameOf (file))
            {
                presets.removeChild (child, nullptr);
                break;
            }
        }
        return;
    }

    if (tree.getNumProperties() == 0)
        return;

    if (file.getParentDirectory().getFullPathName().equalsIgnoreCase (getPluginPresetFolder().getFullPathName()))
    {
        const auto packFolder = PresetNames::resolve (getPluginPresetFolder(), tree.getProperty (packId, "User").toString());
        if (packFolder != juce::File() && packFolder.createDirectory())
            FileOps::moveFile (file, packFolder.getChildFile (file.getFileName()));
    }

    // The record goes into the tree the refresh leaves in place, so that it
    // is there at once and not only when the library sync lands. The sync
    // starts a tick later: its start takes in the library's entries, which
    // this message must not wait for as well.
    refreshPresets (true, std::move (merged));
    getPresetEntry (tree[nameId].toString()).copyPropertiesAndChildrenFrom (tree, nullptr);
    sendChangeMessage();
    startLibrarySyncSoon();
}

void InternalPlugin::startLibrarySyncSoon()
{
    messageThreadTasks.startLibrarySync = true;
    messageThreadTasks.wake();
}

void InternalPlugin::setPresets (juce::ValueTree tree, MergedPresetList fileNames)
{
    // The presets tree belongs to the message thread: from any other thread
    // the caller gives the tree up, and it is taken over when the call arrives.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync ([target = juce::WeakReference<InternalPlugin> (this), tree, fileNames]
        {
            if (auto* p = target.get())
                p->setPresets (tree, fileNames);
        });
        return;
    }

    presets = tree;

    // The list of names follows the disk: a preset whose file was deleted
    // leaves it, so stepping never lands on it. A sync's names may predate a
    // save made while it ran, so the names on disk are always added to them:
    // the sync merged them on its own thread, and they are merged again here
    // only when a file has come or gone since.
    presetList = std::move (fileNames).take (presetFiles(), getPluginPresetFolder());
    sendChangeMessage();
}

juce::ValueTree InternalPlugin::scanPresetFolders()
{
    // The folders are read first; the library's lock is held only to fill the tree.
    std::vector<std::pair<juce::String, juce::StringArray>> folders;
    for (const auto& folder : getPluginPresetFolder().findChildFiles (juce::File::findDirectories, false))
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.fx"))
            names.add (nameOf (f));
        folders.emplace_back (folder.getFileName(), std::move (names));
    }

    auto* library = sharedData->getLibraryManager();
    const juce::ScopedLock sl (library->getLock());

    if (! packs.isValid() || packs.getNumChildren() == 0)
        packs = library->getChildTree (getName());

    for (const auto& [folderName, names] : folders)
    {
        auto pack = packs.getOrCreateChildWithName (juce::Identifier (folderName), nullptr);
        pack.setProperty (nameId, folderName, nullptr);
        auto list = pack.getOrCreateChildWithName (presetsId, nullptr);

        for (const auto& name : names)
        {
            juce::ValueTree preset (presetId);
            preset.setProperty (nameId, name, nullptr);
            list.appendChild (preset, nullptr);
        }
    }

    return packs;
}
