#include "screens/SourceMirror.h"

SourceMirror::SourceMirror (juce::ValueTree s, juce::CriticalSection& lock)
    : source (std::move (s)), libraryLock (lock)
{
    const juce::ScopedLock sl (libraryLock);
    restart();
    source.addListener (this);
}

SourceMirror::~SourceMirror()
{
    const juce::ScopedLock sl (libraryLock);
    source.removeListener (this);
}

std::shared_ptr<const LocalLibrarySearch::Snapshot> SourceMirror::snapshot()
{
    const juce::ScopedLock sl (libraryLock);
    const std::lock_guard<std::mutex> guard (stateLock);

    if (! changed && last != nullptr)
        return last;

    for (auto& entry : entries)
        if (! entry.copy.isValid())
            entry.copy = entry.original.createCopy();

    auto next = std::make_shared<LocalLibrarySearch::Snapshot>();
    next->entries = entries;
    last = next;
    changed = false;
    return last;
}

bool SourceMirror::copySlice (double ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    const juce::ScopedLock sl (libraryLock);
    const std::lock_guard<std::mutex> guard (stateLock);

    for (int made = 0;; ++made)
    {
        while (copied < entries.size() && entries[copied].copy.isValid())
            ++copied;

        if (copied >= entries.size())
        {
            // Entries before the place may have changed since they were copied.
            copied = 0;
            while (copied < entries.size() && entries[copied].copy.isValid())
                ++copied;

            if (copied == entries.size())
                return true;
        }

        if (made > 0 && (made & 15) == 0 && juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        entries[copied].copy = entries[copied].original.createCopy();
    }
}

bool SourceMirror::dropSnapshot()
{
    std::shared_ptr<const LocalLibrarySearch::Snapshot> dropped;
    {
        const std::lock_guard<std::mutex> guard (stateLock);
        dropped = std::move (last);
        changed = true;
    }

    return dropped != nullptr;
}

std::vector<juce::ValueTree> SourceMirror::takeCopies()
{
    const std::lock_guard<std::mutex> guard (stateLock);
    std::vector<juce::ValueTree> copies;
    copies.reserve (entries.size());

    for (auto& entry : entries)
        if (entry.copy.isValid())
            copies.push_back (std::move (entry.copy));

    entries.clear();
    last.reset();
    changed = true;
    return copies;
}

void SourceMirror::restart()
{
    entries.clear();
    entries.reserve ((size_t) source.getNumChildren());
    for (const auto& child : source)
        entries.push_back ({ child, {} });

    changed = true;
}

size_t SourceMirror::indexOf (const juce::ValueTree& entry)
{
    // Changes come in runs: the same entry again, or the next one.
    for (const auto guess : { hint, hint + 1 })
        if (guess < entries.size() && entries[guess].original == entry)
            return guess;

    const auto index = source.indexOf (entry);
    return index >= 0 && (size_t) index < entries.size() && entries[(size_t) index].original == entry ? (size_t) index : entries.size();
}

void SourceMirror::entryChanged (const juce::ValueTree& tree)
{
    // The entry is the source's child that holds the changed tree.
    auto entry = tree;
    while (entry.isValid() && entry.getParent() != source)
        entry = entry.getParent();

    if (! entry.isValid())
        return;

    const std::lock_guard<std::mutex> guard (stateLock);
    const auto index = indexOf (entry);
    if (index == entries.size())
    {
        restart();
        return;
    }

    hint = index;
    entries[index].copy = {};
    changed = true;
}

void SourceMirror::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    if (tree != source)
        entryChanged (tree);
}

void SourceMirror::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != source)
    {
        entryChanged (parent);
        return;
    }

    const std::lock_guard<std::mutex> guard (stateLock);
    changed = true;

    // Mostly appended.
    auto index = entries.size();
    if (source.getChild ((int) index) != child)
        index = (size_t) juce::jmax (0, source.indexOf (child));

    if (index > entries.size() || source.getNumChildren() != (int) entries.size() + 1)
    {
        restart();
        return;
    }

    entries.insert (entries.begin() + (std::ptrdiff_t) index, LocalLibrarySearch::Entry { child, {} });
}

void SourceMirror::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    if (parent != source)
    {
        entryChanged (parent);
        return;
    }

    const std::lock_guard<std::mutex> guard (stateLock);
    changed = true;

    if (! juce::isPositiveAndBelow (index, (int) entries.size()) || entries[(size_t) index].original != child)
    {
        restart();
        return;
    }

    entries.erase (entries.begin() + index);
}

void SourceMirror::valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex)
{
    if (parent != source)
    {
        entryChanged (parent);
        return;
    }

    const std::lock_guard<std::mutex> guard (stateLock);
    changed = true;

    if (! juce::isPositiveAndBelow (oldIndex, (int) entries.size()) || ! juce::isPositiveAndBelow (newIndex, (int) entries.size()))
    {
        restart();
        return;
    }

    auto moved = std::move (entries[(size_t) oldIndex]);
    entries.erase (entries.begin() + oldIndex);
    entries.insert (entries.begin() + newIndex, std::move (moved));
}

void SourceMirror::valueTreeRedirected (juce::ValueTree&)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    restart();
}
