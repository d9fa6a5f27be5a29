// LibraryManager: the library tree, its files, samples, tracks and clips.

#include "content/LibraryManager.h"

#include "content/AudioScanner.h"
#include "content/LibraryReader.h"
#include "content/PackInstaller.h"
#include "core/BoundedTreeReader.h"
#include "core/Shared.h"
#include "platform/FileOps.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_set>

namespace
{
    // These spellings are written to disk with the section trees and the settings, so changing one
    // leaves entries saved earlier unfound. Note that clip is lower case while Sample and Track
    // are not.
    const juce::Identifier uidId ("UID"), pathId ("path"), idId ("id"), nameId ("name"), titleId ("title"),
                           filenameId ("filename"), sourceId ("source"), originalFileId ("originalFile"),
                           artistId ("artist"), lengthId ("length"), durationId ("duration"), ownedId ("owned"),
                           sampleType ("Sample"), trackType ("Track"), clipType ("clip"), directoriesType ("directories"),
                           dirType ("dir"), settingsType ("settings"), libraryType ("Library"),
                           pathListType ("PathList"), pathType ("pathType");

    juce::File settingsFile() { return libraryFolder.getChildFile ("Settings"); }
    juce::File samplesDownloadsFolder() { return userSupportFolder.getChildFile ("Samples").getChildFile ("Downloads"); }

    /** A path text as a file, or an empty File when the text is no absolute path. */
    juce::File fileAt (const juce::String& path)
    {
        // juce::File expects an absolute path and asserts on a relative one. The empty File fails
        // the callers' exists checks, so such an entry is skipped.
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    // A property that is present counts as set even when its value is empty or void, so it is
    // kept.
    void setIfMissing (juce::ValueTree& node, const juce::Identifier& key, const juce::var& value)
    {
        if (! node.hasProperty (key))
            node.setProperty (key, value, nullptr);
    }

    /** The names, source, length and folder of a node that it lacks. */
    void applyMetadata (juce::ValueTree& node, const LibraryManager::AudioFileInfo& info)
    {
        const auto name = info.file.getFileNameWithoutExtension();
        setIfMissing (node, filenameId, name);
        setIfMissing (node, nameId, name);
        setIfMissing (node, titleId, name);
        setIfMissing (node, sourceId, info.file.getFullPathName());
        setIfMissing (node, lengthId, info.seconds);
        setIfMissing (node, durationId, info.seconds);
        setIfMissing (node, artistId, info.file.getParentDirectory().getFileName());
    }

    /** Removes and returns every child, in order, in linear time. */
    std::vector<juce::ValueTree> takeChildren (juce::ValueTree& tree)
    {
        // Taking children from the end spares the array from shifting the rest on each removal;
        // the reverse at the end restores the order. The children come out without a parent, which
        // JUCE expects before they are added to another tree.
        std::vector<juce::ValueTree> children;
        children.reserve ((size_t) tree.getNumChildren());

        for (int i = tree.getNumChildren(); --i >= 0;)
        {
            children.push_back (tree.getChild (i));
            tree.removeChild (i, nullptr);
        }

        std::reverse (children.begin(), children.end());
        return children;
    }

    /** Appends the loaded children whose key is not yet present; what this
        process already holds wins. Children without a key are appended. */
    template <typename KeyFunction>
    void mergeChildren (juce::ValueTree& target, juce::ValueTree& loaded, KeyFunction keyOf)
    {
        // The set holds the keys of both sides, so a lookup costs constant time on average instead
        // of a search through the target for each loaded child.
        std::unordered_set<juce::String> keys;
        keys.reserve ((size_t) (target.getNumChildren() + loaded.getNumChildren()));

        for (const auto& child : target)
            if (const auto key = keyOf (child); key.isNotEmpty())
                keys.insert (key);

        for (auto& child : takeChildren (loaded))
        {
            const auto key = keyOf (child);
            // insert reports false for a key already in the set, which also drops repeats within
            // the loaded children. With A in the target and A, B, B and a keyless child loaded,
            // one B and the keyless child are appended.
            if (key.isEmpty() || keys.insert (key).second)
                target.appendChild (child, nullptr);
        }
    }

    /** The UID counter a section file stored; the first UID when it holds no whole number in range. */
    int storedCounter (const juce::var& value)
    {
        if (value.isInt())
            return (int) value;

        // The range is checked before the cast because converting a double outside the int range
        // is undefined in C++. A stored 12.7 gives 12, while an int64 of 3000000000, a text or a
        // void value gives initialUID.
        const auto number = (double) value;
        const auto inRange = std::isfinite (number) && number >= (double) INT_MIN && number <= (double) INT_MAX;
        return (value.isInt64() || value.isDouble()) && inRange ? (int) number : LibraryManager::initialUID;
    }

    // Builds the key mergeChildren compares by. A clip made by findClip has an id but no path, so
    // clips are keyed by id and other nodes by path. The type goes in front so that nodes of
    // different types with equal values do not count as duplicates. An empty result makes the
    // merge append the node unchecked.
    juce::String audioKey (const juce::ValueTree& node)
    {
        const auto& key = node.hasType (clipType) ? idId : pathId;
        const auto value = TreeIndex::keyOf (node[key]);
        return value.isEmpty() ? juce::String() : node.getType().toString() + "\n" + value;
    }

    /** Presets and Packs hold one child per plug-in or product, each a list keyed by one property. */
    void mergeGrouped (juce::ValueTree& section, juce::ValueTree& loaded, const juce::Identifier& entryKey)
    {
        // Groups are matched by their type name. One that the section lacks is moved over whole;
        // for one it has, only the entries are merged, and the properties of the loaded group
        // itself are not copied.
        for (auto& group : takeChildren (loaded))
        {
            auto existing = section.getChildWithName (group.getType());
            if (! existing.isValid())
            {
                section.appendChild (group, nullptr);
                continue;
            }

            mergeChildren (existing, group, [&entryKey] (const juce::ValueTree& entry) { return TreeIndex::keyOf (entry[entryKey]); });
        }
    }
}

//==============================================================================
const std::array<juce::Identifier, 4>& LibraryManager::sectionNames()
{
    // The order is a contract: writeSections and handOverLoadedSections index their section
    // arrays, the settled flags and the loaded trees by these positions. The names also serve as
    // the file names in the library folder.
    static const std::array<juce::Identifier, 4> names { "Samples", "Tracks", "Presets", "Packs" };
    return names;
}

// The order of steps matters. self is set first because later callbacks copy it, the sections are
// attached and the audio formats registered before the reader thread starts, and the connection
// comes last because it may start work at once.
LibraryManager::LibraryManager()
{
    self = this;

    const auto samplesFolder = userSupportFolder.getChildFile ("Samples");
    samplesFolder.createDirectory();
    samplesFolder.getChildFile ("Downloads").createDirectory();

    // Each section is inserted at index 0, so the children end up in reverse: Packs, Presets,
    // Samples, Tracks.
    for (auto* section : { &tracks, &samples, &presets, &packs })
        library.addChild (*section, 0, nullptr);

    // Without registered formats createReaderFor returns null, and probeAudioFile would report
    // each file as unreadable.
    formatManager.registerBasicFormats();
    packInstaller = std::make_unique<PackInstaller> (ZipUnpacker::forMakerFolder());

    reader = std::make_unique<LibraryReader> (*this);
    reader->startThread();

    if (! settingsFile().exists())
        settingsFile().create();

    // Fills libraryPaths, which writeSections later saves back to the same file.
    if (const auto settings = BoundedTreeReader::readFromFile (settingsFile()); settings.isValid())
        loadSettings (settings);

    connectToMessageThread();
}

// Both threads are stopped before the sections are written, but their objects are destroyed only
// afterwards.
LibraryManager::~LibraryManager()
{
    // Nothing may change the trees while they are written.
    reader->stopThread (readerStopWaitMs);
    // There is no scanner until a folder has first been added.
    if (scanner != nullptr)
        scanner->stopThread (AudioScanner::ownStopWaitMs);
    packInstaller.reset();

    // A hand-over the reader posted finds no library any more.
    masterReference.clear();

    webClient.removeChangeListener (this);
    writeSections();

    scanner.reset();
    reader.reset();
}

void LibraryManager::connectToMessageThread()
{
    // Runs on the message thread; the constructor never waits for it, because
    // its caller holds the shared data's lock, which the message thread may want.
    auto connect = [library = self]
    {
        // The library may be destroyed between posting this call and running it; the reference is
        // then null and nothing happens.
        if (auto* m = library.get())
        {
            m->webClient.addChangeListener (m);
            m->requestPackList();
            m->addDirectory (samplesDownloadsFolder());
        }
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
        connect();
    else
        juce::MessageManager::callAsync (std::move (connect));
}

void LibraryManager::writeSections()
{
    // A plain file at the folder's path would keep createDirectory from making the folder.
    if (libraryFolder.existsAsFile())
        libraryFolder.deleteFile();
    libraryFolder.createDirectory();

    const juce::ScopedLock sl (lock);

    // Both sections store the counter, but handOverLoadedSections takes it back from Samples
    // alone.
    samples.setProperty (uidId, nextUID, nullptr);
    tracks.setProperty (uidId, nextUID, nullptr);

    const std::array<juce::ValueTree*, 4> sections { &samples, &tracks, &presets, &packs };

    for (size_t i = 0; i < sections.size(); ++i)
    {
        // A section whose stored content has not been handed over yet holds only what this process
        // added. Writing it would replace the fuller file on disk, so it is skipped.
        if (! settled[i])
            continue;

        const auto& tree = *sections[i];
        FileOps::replaceFileContents (libraryFolder.getChildFile (sectionNames()[i].toString()), [&tree] (juce::OutputStream& out)
        {
            tree.writeToStream (out);
            return true;
        });
    }

    // Settings do not depend on the settled flags, since the constructor reads them itself.
    // saveSettings appends, hence the fresh tree.
    juce::ValueTree settings (settingsType);
    saveSettings (settings);
    FileOps::replaceFileContents (settingsFile(), [&settings] (juce::OutputStream& out)
    {
        settings.writeToStream (out);
        return true;
    });
}

//==============================================================================
void LibraryManager::handOverLoadedSections (LoadedSections content)
{
    // The callbacks are moved here under the lock and run after it is released. A callback may
    // therefore call back into the library, and the list being walked cannot change.
    std::vector<std::function<void()>> callbacks;

    {
        const juce::ScopedLock sl (lock);

        const std::array<juce::ValueTree*, 4> sections { &samples, &tracks, &presets, &packs };

        for (size_t i = 0; i < sections.size(); ++i)
        {
            auto& loadedTree = content.trees[i];
            // Set even when no valid tree arrived, so that a section without a stored file is
            // still written on closing.
            settled[i] = true;

            if (! loadedTree.isValid())
                continue;

            auto& section = *sections[i];
            // For the section's own properties the loaded values win, and properties the loaded
            // tree lacks are removed. For children it is the other way round: what is in memory
            // wins.
            section.copyPropertiesFrom (loadedTree, nullptr);

            // Comparing two ValueTrees tests whether they share the same underlying node, not
            // whether their contents are equal.
            if (section == presets)
                mergeGrouped (section, loadedTree, nameId);
            else if (section == packs)
                mergeGrouped (section, loadedTree, idId);
            else
                mergeChildren (section, loadedTree, audioKey);

            if (section == samples)
            {
                const auto stored = storedCounter (loadedTree.getProperty (uidId, initialUID));
                // The counter must not fall behind UIDs already given out. With nextUID at 50 and
                // 40 stored it stays 50; with 5 and 40 it becomes 40. If nothing was handed out,
                // the stored value is taken as it is.
                nextUID = uidHandedOut ? std::max (nextUID, stored) : stored;
            }
        }

        // The flag and the list change under one lock, the same one callWhenLoaded holds while it
        // tests and appends. A callback is thus either in this swap or run directly, and none is
        // left behind.
        loaded = true;
        callbacks.swap (loadCallbacks);
    }

    sendChangeMessage();

    // Starts the scan that startScan held back. If several were requested before the load, only
    // the latest scanner still exists.
    if (scanWaitsForLoad && scanner != nullptr)
    {
        scanWaitsForLoad = false;
        scanner->startThread();
    }

    for (auto& callback : callbacks)
        callback();
}

// Callbacks run on the message thread: a call from another thread posts itself there first, and is
// dropped if the library is gone by then.
void LibraryManager::callWhenLoaded (std::function<void()> callback)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync ([library = self, callback = std::move (callback)]() mutable
        {
            if (auto* m = library.get())
                m->callWhenLoaded (std::move (callback));
        });
        return;
    }

    {
        const juce::ScopedLock sl (lock);
        if (! loaded)
        {
            loadCallbacks.push_back (std::move (callback));
            return;
        }
    }

    callback();
}

// Returns the UID the next node will get without using it up.
int LibraryManager::getNextUID() const
{
    const juce::ScopedLock sl (lock);
    return nextUID;
}

//==============================================================================
juce::ValueTree LibraryManager::getSection (const juce::String& name)
{
    // juce::Identifier asserts on an empty name, so this returns an invalid tree first. Otherwise
    // the result is a group under Presets, created when absent; it shares its data with the
    // library, so a caller's edits change the library.
    if (name.isEmpty())
        return {};

    const juce::ScopedLock sl (lock);
    return presets.getOrCreateChildWithName (juce::Identifier (name), nullptr);
}

// Works as getSection does, but on the groups under Packs.
juce::ValueTree LibraryManager::getChildTree (const juce::String& name)
{
    if (name.isEmpty())
        return {};

    const juce::ScopedLock sl (lock);
    return packs.getOrCreateChildWithName (juce::Identifier (name), nullptr);
}

juce::ValueTree LibraryManager::findClip (int id)
{
    juce::ValueTree node;

    {
        const juce::ScopedLock sl (lock);

        // The first match wins: sample ids, sample UIDs, track ids, then track UIDs. A number that
        // is one node's id and another's UID is resolved by this order.
        for (auto* index : { &sampleIds, &sampleUIDs, &trackIds, &trackUIDs })
            if ((node = index->find (id)).isValid())
                return node;

        node = juce::ValueTree (clipType);
        node.setProperty (idId, id, nullptr);
        samples.appendChild (node, nullptr);
    }

    // The request goes out after the lock is released. Until details arrive, the caller holds a
    // placeholder that carries only its id.
    requestClipInfo (id);
    return node;
}

// Asking about an unknown id has the side effects of findClip: a placeholder is added and its
// details are requested. The answer is false as long as the owned property is missing.
bool LibraryManager::isClipOwned (int id)
{
    const auto node = findClip (id);
    const juce::ScopedLock sl (lock);
    return (bool) node.getProperty (ownedId, false);
}

//==============================================================================
LibraryManager::AudioFileInfo LibraryManager::probeAudioFile (const juce::File& file) const
{
    // readable stays false for a missing file, one no format can open, or one without a positive
    // sample rate; callers test it before they use the lengths. The rate check also keeps the
    // division below from dividing by zero.
    AudioFileInfo info;
    info.file = file;

    if (! file.existsAsFile())
        return info;

    std::unique_ptr<juce::AudioFormatReader> audio (formatManager.createReaderFor (file));
    if (audio == nullptr || audio->sampleRate <= 0.0)
        return info;

    info.readable = true;
    info.lengthInSamples = audio->lengthInSamples;
    info.sampleRate = audio->sampleRate;
    // The length passes through float, so above 16777216 samples it is rounded: 16777217 counts as
    // 16777216. For 441000 samples at 44100 Hz the result is exactly 10 seconds.
    info.seconds = (double) (float) audio->lengthInSamples / audio->sampleRate;
    return info;
}

juce::String LibraryManager::getAudioWildcard() const
{
    return formatManager.getWildcardForAllFormats();
}

juce::ValueTree LibraryManager::addAudioFile (const juce::File& file)
{
    // Names ending in _p are turned away before the file is opened; the comparison is case
    // sensitive.
    if (file.getFileNameWithoutExtension().endsWith ("_p"))
        return {};

    const auto info = probeAudioFile (file);
    if (! info.readable)
        return {};

    // A track is returned without a change message, while a sample goes through listSample, which
    // sends one.
    if (info.isTrack())
    {
        const juce::ScopedLock sl (lock);
        return insertTrack (info);
    }

    return listSample (info);
}

// Unlike addAudioFile, this lists an existing file even when it cannot be read as audio; the node
// then has names and paths but no length. It also does not sort long files into the tracks.
juce::ValueTree LibraryManager::addSample (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    return listSample (probeAudioFile (file));
}

juce::ValueTree LibraryManager::listSample (const AudioFileInfo& info)
{
    juce::ValueTree node;
    {
        const juce::ScopedLock sl (lock);
        node = insertSample (info);
    }

    sendChangeMessage();
    return node;
}

juce::ValueTree LibraryManager::addTrack (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    // Probing opens the file, so it is done before the lock is taken and other threads are not
    // held up by disk access.
    const auto info = probeAudioFile (file);
    const juce::ScopedLock sl (lock);
    return insertTrack (info);
}

// Inserts a whole batch under one lock and sends at most one change message, after the lock is
// released and only if a sample was among the files.
void LibraryManager::addProbedFiles (const std::vector<AudioFileInfo>& files)
{
    bool anySample = false;

    {
        const juce::ScopedLock sl (lock);

        for (const auto& info : files)
        {
            if (! info.readable)
                continue;

            if (info.isTrack())
            {
                insertTrack (info);
            }
            else
            {
                insertSample (info);
                anySample = true;
            }
        }
    }

    if (anySample)
        sendChangeMessage();
}

// The caller must hold the lock. A path already listed reuses its node, so a file is not listed
// twice.
juce::ValueTree LibraryManager::insertSample (const AudioFileInfo& info)
{
    const auto path = info.file.getFullPathName();
    auto node = samplePaths.find (path);
    const auto isNew = ! node.isValid();
    if (isNew)
        node = juce::ValueTree (sampleType);

    // createLegalFileName drops characters such as #. For a new file "Kick #1.wav" the title is
    // "Kick 1", while the name filled in by applyMetadata stays "Kick #1".
    const auto legalName = juce::File::createLegalFileName (info.file.getFileNameWithoutExtension());
    node.setProperty (titleId, legalName, nullptr);
    node.setProperty (filenameId, legalName, nullptr);
    node.setProperty (pathId, path, nullptr);
    node.setProperty (sourceId, path, nullptr);
    node.setProperty (originalFileId, path, nullptr);
    node.setProperty (artistId, info.file.getParentDirectory().getFileName(), nullptr);

    if (info.readable)
        applyMetadata (node, info);

    // A file that is added again gets a new UID in place of its old one.
    handOutUID (node);

    // The node is appended only once its properties are set, so listeners on the tree see it
    // complete.
    if (isNew)
        samples.appendChild (node, nullptr);

    return node;
}

// The caller must hold the lock. Unlike insertSample, this refuses unreadable files and returns an
// invalid tree.
juce::ValueTree LibraryManager::insertTrack (const AudioFileInfo& info)
{
    if (! info.readable)
        return {};

    const auto path = info.file.getFullPathName();
    auto node = trackPaths.find (path);
    const auto isNew = ! node.isValid();
    if (isNew)
        node = juce::ValueTree (trackType);

    node.setProperty (pathId, path, nullptr);
    node.setProperty (originalFileId, path, nullptr);
    applyMetadata (node, info);
    // applyMetadata only fills a missing artist, so this line brings an existing node up to date:
    // /Music/Band/Song.wav gives Band.
    node.setProperty (artistId, info.file.getParentDirectory().getFileName(), nullptr);

    handOutUID (node);

    if (isNew)
        tracks.appendChild (node, nullptr);

    return node;
}

// The caller must hold the lock. Zero is not given out, and after INT_MAX the counter goes on at
// 1, which avoids signed overflow. The flag tells handOverLoadedSections that UIDs are already in
// use.
void LibraryManager::handOutUID (juce::ValueTree& node)
{
    if (nextUID == 0)
        nextUID = 1;

    node.setProperty (uidId, nextUID, nullptr);
    nextUID = nextUID < INT_MAX ? nextUID + 1 : 1;
    uidHandedOut = true;
}

void LibraryManager::readAudioMetadata (juce::ValueTree& node)
{
    juce::String path;
    {
        const juce::ScopedLock sl (lock);
        // The lock is held only to copy the path and again to store the result; the probe between
        // them runs without it.
        path = API_Adaptor::toLocalPath (node[pathId].toString());
    }

    const auto info = probeAudioFile (fileAt (path));
    if (! info.readable)
        return;

    const juce::ScopedLock sl (lock);
    applyMetadata (node, info);
}

//==============================================================================
void LibraryManager::addDirectory (const juce::File& folder)
{
    juce::StringArray list;

    {
        const juce::ScopedLock sl (lock);
        auto dirs = library.getOrCreateChildWithName (directoriesType, nullptr);
        const auto path = folder.getFullPathName();

        if (! dirs.getChildWithProperty (pathId, path).isValid())
            dirs.appendChild (juce::ValueTree (dirType).setProperty (pathId, path, nullptr), nullptr);

        // The new scan covers every recorded folder that exists now, not just the added one. A
        // missing folder stays recorded and is tried again next time.
        for (const auto& dir : dirs)
            if (const auto f = fileAt (dir[pathId].toString()); f.exists())
                list.addIfNotAlreadyThere (f.getFullPathName());
    }

    if (downloadsFolder.exists())
        list.addIfNotAlreadyThere (downloadsFolder.getFullPathName());

    // Called outside the lock, because replacing a scanner waits for its thread, and a thread
    // blocked on this lock could not finish.
    startScan (list);
}

void LibraryManager::setDirectories (const juce::Array<juce::File>& folders)
{
    juce::StringArray list;

    {
        const juce::ScopedLock sl (lock);
        libraryPaths = folders;
        // Empties both sections, including placeholders made by findClip; the scan started below
        // fills them from the given folders that exist.
        samples.removeAllChildren (nullptr);
        tracks.removeAllChildren (nullptr);

        auto dirs = library.getOrCreateChildWithName (directoriesType, nullptr);
        for (const auto& folder : folders)
        {
            const auto path = folder.getFullPathName();
            if (! dirs.getChildWithProperty (pathId, path).isValid())
                dirs.appendChild (juce::ValueTree (dirType).setProperty (pathId, path, nullptr), nullptr);

            if (folder.exists())
                list.addIfNotAlreadyThere (path);
        }
    }

    startScan (list);
}

void LibraryManager::startScan (const juce::StringArray& folders)
{
    // The previous scan stops first (up to its own wait).
    scanner.reset();
    // The old scanner is reset first because a plain assignment would build the new one before
    // destroying the old.
    scanner = std::make_unique<AudioScanner> (*this, folders);

    // The first scan waits for the load, so its findings are never replaced by it.
    if (isLoaded())
        scanner->startThread();
    else
        scanWaitsForLoad = true;
}

//==============================================================================
void LibraryManager::loadSettings (juce::ValueTree settings)
{
    if (! settings.isValid())
        return;

    const auto pathList = settings.getOrCreateChildWithName (libraryType, nullptr).getOrCreateChildWithName (pathListType, nullptr);

    // Entries are read by their path property whatever their type. Folders that do not exist now
    // are left out of libraryPaths, and so also out of the next save.
    for (const auto& entry : pathList)
        if (const auto f = fileAt (entry[pathId].toString()); f.exists())
            libraryPaths.addIfNotAlreadyThere (f);
}

void LibraryManager::saveSettings (juce::ValueTree settings) const
{
    if (! settings.isValid())
        return;

    auto pathList = settings.getOrCreateChildWithName (libraryType, nullptr).getOrCreateChildWithName (pathListType, nullptr);

    // Entries are appended without a check for existing ones, so the tree passed in should have an
    // empty path list.
    for (const auto& f : libraryPaths)
        pathList.appendChild (juce::ValueTree (pathType).setProperty (pathId, f.getFullPathName(), nullptr), nullptr);
}
