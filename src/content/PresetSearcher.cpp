#include "content/PresetSearcher.h"

#include "content/LibraryManager.h"
#include "core/BoundedXml.h"
#include "core/PresetNames.h"
#include "core/Shared.h"
#include "platform/BackgroundJobs.h"

#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace
{
    const juce::Identifier nameId ("name"), presetNameId ("preset_name"), pathId ("path"), packId ("pack"),
                           idId ("id"), stateId ("state"), assetId ("asset"), presetType ("Preset");

    bool isExistingFile (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
    }

    /** The keys a pass may change on an entry that has them; others it only adds. */
    bool isRewritten (const juce::Identifier& key)
    {
        return key == nameId || key == presetNameId || key == pathId || key == packId;
    }

    void applyEntry (juce::ValueTree& entry, const juce::ValueTree& work)
    {
        entry.removeProperty (stateId, nullptr);

        for (int i = 0; i < work.getNumProperties(); ++i)
        {
            const auto key = work.getPropertyName (i);
            if (! entry.hasProperty (key) || (isRewritten (key) && entry[key] != work[key]))
                entry.setProperty (key, work[key], nullptr);
        }

        const auto workAsset = work.getChildWithName (assetId);
        if (! workAsset.isValid())
            return;

        auto asset = entry.getOrCreateChildWithName (assetId, nullptr);
        for (int i = 0; i < workAsset.getNumProperties(); ++i)
        {
            const auto key = workAsset.getPropertyName (i);
            if (asset[key] != workAsset[key])
                asset.setProperty (key, workAsset[key], nullptr);
        }
    }
}

//==============================================================================
InternalPlugin::PresetSearcher::PresetSearcher (InternalPlugin& owner)
    : juce::Thread ("Preset Searching"), processor (&owner)
{
}

InternalPlugin::PresetSearcher::~PresetSearcher()
{
    stopThread (ownStopWaitMs);
}

void InternalPlugin::PresetSearcher::startLibrarySync()
{
    if (juce::Thread::getCurrentThread() == this || syncRequested.exchange (true))
        return;

    // The pass starts on the message thread, once the library has loaded its files.
    auto whenLoaded = [target = processor]
    {
        if (auto* p = target.get(); p != nullptr && p->presetSearcher != nullptr)
            p->presetSearcher->beginPass();
    };

    auto request = [target = processor, whenLoaded]
    {
        if (auto* p = target.get(); p != nullptr && p->presetSearcher != nullptr)
            p->getSharedData().getLibraryManager()->callWhenLoaded (whenLoaded);
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
        request();
    else
        juce::MessageManager::callAsync (request);
}

void InternalPlugin::PresetSearcher::beginPass()
{
    if (processor.get() == nullptr)
        return;

    // The request may come inside other work (a save's outcome): the pass
    // starts at a tick of its own.
    listed = false;
    slices.start ([this] { return copySlice(); });
}

bool InternalPlugin::PresetSearcher::copySlice()
{
    auto* p = processor.get();
    if (p == nullptr)
        return true;

    const auto end = juce::Time::getMillisecondCounterHiRes() + sliceMs;
    const auto timeIsUp = [end] { return juce::Time::getMillisecondCounterHiRes() > end; };
    auto* library = sharedData->getLibraryManager();

    if (! listed)
    {
        // A finished pass may still be leaving its thread.
        waitForThreadToExit (ownStopWaitMs);

        product = p->getName();
        folder = presetsFolder.getChildFile (product);
        listed = true;
        restartListing();

        // The list the pass's names will share their texts with, at a tick of its own.
        previousList = p->presetList;
        return false;
    }

    // A listing given up is let go of a little at a time.
    for (size_t freed = 0; ! discarded.empty(); ++freed)
    {
        if (freed > 0 && (freed & 15) == 0 && timeIsUp())
            return false;

        discarded.back().pop_back();
        if (discarded.back().empty())
            discarded.pop_back();
    }

    // The entries are listed and copied a slice at a time, in the section's
    // order. An entry changed after its copy was made is one changed while
    // the pass runs, which the applying allows for; an entry removed before
    // the place the listing has reached (or moved) would leave the list with
    // a gap or a twin, so the listing then starts again.
    {
        const juce::ScopedLock sl (library->getLock());
        const auto section = library->getSection (product);

        if (! isListedAsSeen (section))
        {
            restartListing();
            return false;
        }

        for (size_t made = 0; copied < (size_t) section.getNumChildren(); ++made, ++copied)
        {
            if (made > 0 && (made & 15) == 0 && timeIsUp())
                return false;

            auto& e = entries.emplace_back();
            e.original = section.getChild ((int) copied);
            e.work = e.original.createCopy();
        }
    }

    mode = librarySyncMode;
    if (! startThread (juce::Thread::Priority::background))
        syncRequested = false;
    return true;
}

bool InternalPlugin::PresetSearcher::isListedAsSeen (const juce::ValueTree& section) const
{
    // Entries are appended at the end: one removed or moved before the
    // listing's place shifts the last one listed.
    return copied == 0
        || ((size_t) section.getNumChildren() >= copied
            && section.getChild (0) == entries.front().original
            && section.getChild ((int) copied - 1) == entries[copied - 1].original);
}

void InternalPlugin::PresetSearcher::restartListing()
{
    if (! entries.empty())
        discarded.push_back (std::move (entries));

    entries = {};
    copied = 0;

    // Room for the section and what the message thread may add to it
    // meanwhile: growing the list would move every entry listed so far.
    const juce::ScopedLock sl (sharedData->getLibraryManager()->getLock());
    const auto count = (size_t) sharedData->getLibraryManager()->getSection (product).getNumChildren();
    entries.reserve (count + count / 8 + 16);
}

void InternalPlugin::PresetSearcher::finishPass (std::vector<Entry> result, MergedPresetList names)
{
    if (processor.get() == nullptr)
        return;

    {
        const juce::ScopedLock sl (sharedData->getLibraryManager()->getLock());
        appliedSection = sharedData->getLibraryManager()->getSection (product);
    }

    applying = {};
    applying.entries = std::move (result);
    foundNames = std::move (names);

    // The result may arrive with other messages in one turn of the loop: it is applied at ticks.
    slices.start ([this] { return applySlice(); });
}

bool InternalPlugin::PresetSearcher::applySlice()
{
    auto* p = processor.get();
    if (p == nullptr)
        return true;

    if (applying.next < applying.entries.size() || (! applying.removed && ! applying.entries.empty()))
    {
        const juce::ScopedLock sl (sharedData->getLibraryManager()->getLock());
        applySome (appliedSection, applying, sliceMs);
        return false;
    }

    // What the applying kept is let go of, and the processor takes the result, at ticks of their own.
    if (applying.removed)
    {
        // The entries are empty handles by now (each was let go of once
        // applied), but their storage is large: a worker frees it.
        BackgroundJobs::add ([spent = std::make_shared<std::vector<Entry>> (std::move (applying.entries))]
        {
            spent->clear();
            spent->shrink_to_fit();
        });
        applying = {};
        return false;
    }

    syncRequested = false;
    p->setPresets (std::exchange (appliedSection, {}), std::exchange (foundNames, MergedPresetList()));
    return true;
}

void InternalPlugin::PresetSearcher::run()
{
    if (mode.load() == wordSearchMode)
        searchText();
    else
        syncLibrary();
}

void InternalPlugin::PresetSearcher::syncLibrary()
{
    const auto exitRequested = [this] { return threadShouldExit(); };
    const auto previous = std::exchange (previousList, {});

    if (exitRequested())
        return;

    if (presetsFolder.existsAsFile())
        presetsFolder.deleteFile();
    presetsFolder.createDirectory();

    if (! reconcile (entries, folder, exitRequested))
    {
        syncRequested = false;
        return;
    }

    // The processor's list of names is made here too, with the names on disk;
    // the names it had already keep their texts, so that the list the
    // processor takes costs its listeners no comparing of texts.
    auto names = InternalPlugin::mergeWithPresetFiles (folder, MergedPresetList::sharingTexts (namesWithFiles (entries), previous));
    juce::MessageManager::callAsync ([target = processor, result = std::move (entries), names = std::move (names)]() mutable
    {
        if (auto* p = target.get(); p != nullptr && p->presetSearcher != nullptr)
            p->presetSearcher->finishPass (std::move (result), std::move (names));
    });
}

void InternalPlugin::PresetSearcher::searchText()
{
    const auto found = findWords (searchedPresets, query, [this] { return threadShouldExit(); });

    if (results.isValid())
        for (const auto& preset : found)
            results.appendChild (preset.createCopy(), nullptr);
}

//==============================================================================
bool InternalPlugin::PresetSearcher::reconcile (std::vector<Entry>& entries, const juce::File& folder,
                                                const std::function<bool()>& exitRequested)
{
    // Clean the entries, last to first; of two with the same name and pack the earlier one goes.
    std::unordered_set<juce::String> seen;
    seen.reserve (entries.size());

    for (auto i = entries.size(); i-- > 0;)
    {
        if (exitRequested())
            return false;

        auto& e = entries[i];
        const auto name = e.work[nameId].toString();
        if (name.isEmpty())
        {
            e.removed = true;
            continue;
        }

        e.work.removeProperty (stateId, nullptr);

        if (! e.work.hasProperty (idId) && ! e.work.hasProperty (pathId))
            e.removed = true;
        else if (e.work.hasProperty (pathId) && ! isExistingFile (e.work[pathId].toString()))
            e.removed = true;

        if (! seen.insert (name + "\n" + e.work[packId].toString()).second)
            e.removed = true;
    }

    std::unordered_map<juce::String, size_t> byName;
    byName.reserve (entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        if (! entries[i].removed)
            byName.emplace (entries[i].work[nameId].toString(), i);

    // Every preset file below the folder gets an entry.
    for (const auto& item : juce::RangedDirectoryIterator (folder, true, "*.fx", juce::File::findFiles))
    {
        if (exitRequested())
            return false;

        const auto file = item.getFile();
        if (! file.existsAsFile())
            continue;

        const auto xml = BoundedXml::parseFile (file);
        if (xml == nullptr)
            continue;

        auto tree = BoundedXml::toValueTree (*xml);
        const auto name = file.getFileNameWithoutExtension();

        auto found = byName.find (name);
        if (found == byName.end())
        {
            entries.push_back ({ {}, juce::ValueTree (presetType) });
            found = byName.emplace (name, entries.size() - 1).first;
        }

        entries[found->second].hasFile = true;
        auto& work = entries[found->second].work;

        if (work[nameId].toString().isEmpty() || work[presetNameId].toString().isEmpty())
        {
            work.setProperty (nameId, name, nullptr);
            work.setProperty (presetNameId, name, nullptr);
            work.setProperty (pathId, file.getFullPathName(), nullptr);
        }

        const auto pack = file.getParentDirectory().getFileName();
        work.setProperty (packId, pack, nullptr);
        tree.setProperty (packId, pack, nullptr);
        work.removeProperty (stateId, nullptr);

        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto key = tree.getPropertyName (i);
            if (key != stateId && ! work.hasProperty (key))
                work.setProperty (key, tree[key].toString(), nullptr);
        }

        if (const auto asset = tree.getChildWithName (assetId); asset.isValid())
            work.getOrCreateChildWithName (assetId, nullptr).copyPropertiesFrom (asset, nullptr);
    }

    return ! exitRequested();
}

juce::StringArray InternalPlugin::PresetSearcher::namesWithFiles (const std::vector<Entry>& entries)
{
    juce::StringArray names;
    for (const auto& e : entries)
        if (e.hasFile && ! e.removed)
            names.add (e.work[nameId].toString());
    return PresetNames::inListOrder (std::move (names));
}

void InternalPlugin::PresetSearcher::applyTo (juce::ValueTree& section, const std::vector<Entry>& entries)
{
    Applying applying;
    applying.entries = entries;
    while (! applySome (section, applying, std::numeric_limits<double>::max()))
        ;
}

bool InternalPlugin::PresetSearcher::applySome (juce::ValueTree& section, Applying& applying, double ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    auto& entries = applying.entries;
    size_t done = 0;
    const auto sliceIsOver = [&] (size_t every)
    {
        return ++done > 1 && done % every == 0 && juce::Time::getMillisecondCounterHiRes() > end;
    };

    if (! applying.removed)
    {
        // The removals, last to first: an entry is looked for where the pass
        // saw it, and searched for only when the section has changed since.
        if (! applying.prepared)
        {
            applying.prepared = true;
            applying.listed = entries.size();
            while (applying.listed > 0 && ! entries[applying.listed - 1].original.isValid())
                --applying.listed;
            applying.unremoved = applying.listed;

            for (auto i = applying.listed; i < entries.size(); ++i)
                if (! entries[i].removed)
                    applying.byName.emplace (entries[i].work[nameId].toString(), juce::ValueTree());
        }

        for (; applying.unremoved > 0; --applying.unremoved)
        {
            const auto i = applying.unremoved - 1;
            const auto& e = entries[i];
            if (! e.removed)
            {
                if (sliceIsOver (64))
                    return false;
                continue;
            }

            if (sliceIsOver (1))
                return false;

            if (section.getChild ((int) i) == e.original)
                section.removeChild ((int) i, nullptr);
            else
                section.removeChild (e.original, nullptr);
        }

        applying.removed = true;
    }

    // The section's entries with the names of new ones; entries the message
    // thread appends between two slices are looked at in the next.
    if (! applying.byName.empty())
    {
        for (; applying.indexed < (size_t) section.getNumChildren(); ++applying.indexed)
        {
            if (sliceIsOver (16))
                return false;

            const auto entry = section.getChild ((int) applying.indexed);
            if (auto found = applying.byName.find (entry[nameId].toString()); found != applying.byName.end() && ! found->second.isValid())
                found->second = entry;
        }
    }

    for (; applying.next < entries.size(); ++applying.next)
    {
        if (sliceIsOver (16))
            return false;

        // Each entry is let go of once applied, so that the end of the pass has none left to free.
        auto e = std::exchange (entries[applying.next], {});
        if (e.removed)
            continue;

        if (e.original.isValid())
        {
            if (e.original.getParent() == section)
                applyEntry (e.original, e.work);
            continue;
        }

        // New: unless the message thread has made an entry of that name meanwhile.
        const auto name = e.work[nameId].toString();
        if (auto existing = applying.byName.find (name); existing != applying.byName.end() && existing->second.getParent() == section)
        {
            applyEntry (existing->second, e.work);
            continue;
        }

        auto entry = e.work;
        section.appendChild (entry, nullptr);
        applying.byName.insert_or_assign (name, entry);
    }

    return true;
}

juce::Array<juce::ValueTree> InternalPlugin::PresetSearcher::findWords (const juce::ValueTree& presets, const juce::String& text,
                                                                         const std::function<bool()>& exitRequested)
{
    static const juce::Identifier fields[] { "name", "group", "comments", "tags", "title", "preset_name", "pack_name" };

    juce::Array<juce::ValueTree> found;
    const auto words = juce::StringArray::fromTokens (text, " \t\r\n", "\"");
    if (words.isEmpty())
        return found;

    for (const auto& preset : presets)
    {
        if (exitRequested())
            break;

        const auto matches = [&]
        {
            for (const auto& field : fields)
                if (preset.hasProperty (field))
                    for (const auto& word : words)
                        if (word.isEmpty() || preset[field].toString().containsIgnoreCase (word))
                            return true;
            return false;
        };

        if (matches())
            found.add (preset);
    }

    return found;
}
