/*
 * Keeps the source's children as a list cut into pieces, and copies a child only when copySlice()
 * or snapshot() finds its copy missing. A callback drops one entry's copy, or adds, removes or
 * moves one entry; when list and source no longer match, restart() builds the list anew.
 * snapshot() publishes the pieces, after which editPiece() gives a piece its own chunk before a
 * change. Where both locks are taken, the library's comes first; the callbacks take only
 * stateLock.
 */
#include "screens/SourceMirror.h"

using Chunk = LocalLibrarySearch::Chunk;
using Entry = LocalLibrarySearch::Entry;

SourceMirror::SourceMirror (juce::ValueTree s, juce::CriticalSection& lock)
    : source (std::move (s)), libraryLock (lock)
{
    // Held across both steps, so that a change made under the library's lock can't fall between
    // reading the children and listening to them.
    const juce::ScopedLock sl (libraryLock);
    restart();
    source.addListener (this);
}

SourceMirror::~SourceMirror()
{
    const juce::ScopedLock sl (libraryLock);
    if (! detached)
        source.removeListener (this);
}

std::shared_ptr<const LocalLibrarySearch::Snapshot> SourceMirror::snapshot()
{
    const juce::ScopedLock sl (libraryLock);
    const std::lock_guard<std::mutex> guard (stateLock);

    if (! changed && last != nullptr)
        return last;

    std::vector<std::shared_ptr<const Chunk>> chunks;
    chunks.reserve (pieces.size());

    for (auto& piece : pieces)
    {
        // A piece is unpublished only if it is new or has changed: after a change to one entry,
        // one copy is made and the other pieces' chunks are shared as they are.
        if (! piece.published)
        {
            for (auto& entry : piece.chunk->entries)
                if (! entry.copy.isValid())
                    entry.copy = entry.original.createCopy();

            piece.published = true;
        }

        chunks.push_back (piece.chunk);
    }

    last = std::make_shared<LocalLibrarySearch::Snapshot> (std::move (chunks));
    changed = false;
    return last;
}

bool SourceMirror::copySlice (double ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    const juce::ScopedLock sl (libraryLock);
    const std::lock_guard<std::mutex> guard (stateLock);

    // Every piece once, from where the last slice stopped: a published piece
    // has all its copies; changes since may have left gaps anywhere.
    int made = 0;
    for (size_t visited = 0; visited < pieces.size(); ++visited)
    {
        // The place can lie past the end, after a full round or when pieces have gone: place 3 of
        // 3 pieces wraps to 0.
        copiedPiece %= pieces.size();
        auto& piece = pieces[copiedPiece];

        if (! piece.published)
        {
            for (auto& entry : piece.chunk->entries)
            {
                if (entry.copy.isValid())
                    continue;

                // The clock is read at every 16th copy, so even an ms of 0 makes 16 copies when
                // that many are missing. copiedPiece stays, and the next slice resumes in this
                // piece.
                if (made > 0 && (made & 15) == 0 && juce::Time::getMillisecondCounterHiRes() > end)
                    return false;

                entry.copy = entry.original.createCopy();
                ++made;
            }
        }

        ++copiedPiece;
    }

    return true;
}

bool SourceMirror::dropSnapshot()
{
    // Declared outside the locked block, so that the snapshot is let go after stateLock is
    // released.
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
    copies.reserve (total);

    // Released first: it would count as a holder of each published chunk, and none of their copies
    // could be moved out.
    last.reset();

    // A chunk that no snapshot holds any more gives its copies up; one that
    // a snapshot still holds keeps them, and they go with it.
    for (auto& piece : pieces)
    {
        const auto alone = piece.chunk.use_count() == 1;
        for (auto& entry : piece.chunk->entries)
            if (entry.copy.isValid())
                copies.push_back (alone ? std::move (entry.copy) : entry.copy);
    }

    pieces.clear();
    total = 0;
    changed = true;
    return copies;
}

bool SourceMirror::handOverCopies (std::vector<juce::ValueTree>& copies, double ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;

    if (! detached)
    {
        // Taken before stateLock and only for the detaching, so that freeing the runs below
        // doesn't hold up a thread that waits for the library.
        const juce::ScopedLock sl (libraryLock);
        source.removeListener (this);
        detached = true;
    }

    const std::lock_guard<std::mutex> guard (stateLock);
    last.reset();
    changed = true;

    // Runs go from the back, where removal shifts nothing: three pieces are handed over in the
    // order 2, 1, 0.
    for (int handed = 0; ! pieces.empty(); ++handed)
    {
        if (handed > 0 && juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        auto& piece = pieces.back();
        const auto alone = piece.chunk.use_count() == 1;
        for (auto& entry : piece.chunk->entries)
            if (entry.copy.isValid())
                copies.push_back (alone ? std::move (entry.copy) : entry.copy);

        total -= piece.chunk->entries.size();
        pieces.pop_back();
    }

    hint = copiedPiece = 0;
    return true;
}

void SourceMirror::restart()
{
    // Every copy is lost to the list here, so the next snapshot copies the whole source. Snapshots
    // already given out keep their chunks.
    pieces.clear();
    total = 0;
    copiedPiece = 0;
    changed = true;

    for (const auto& child : source)
    {
        if (pieces.empty() || pieces.back().chunk->entries.size() == Chunk::preferredSize)
        {
            pieces.push_back ({ std::make_shared<Chunk>(), false });
            pieces.back().chunk->entries.reserve (Chunk::preferredSize);
        }

        pieces.back().chunk->entries.push_back ({ child, {} });
        ++total;
    }
}

SourceMirror::Place SourceMirror::placeOf (size_t index) const
{
    // With pieces of 3 and 4 entries, index 5 gives piece 1, offset 2. Index 7, the total, gives
    // piece 2, offset 0: one past the last piece, which insertAt takes as an append.
    Place place;
    for (; place.piece < pieces.size(); ++place.piece)
    {
        const auto size = pieces[place.piece].chunk->entries.size();
        if (index < size)
            break;
        index -= size;
    }

    place.offset = index;
    return place;
}

const Entry* SourceMirror::entryAt (size_t index) const
{
    if (index >= total)
        return nullptr;

    const auto place = placeOf (index);
    return &pieces[place.piece].chunk->entries[place.offset];
}

std::vector<Entry>& SourceMirror::editPiece (size_t index)
{
    auto& piece = pieces[index];
    if (piece.published)
    {
        // A snapshot holds this chunk as it is: the piece changes a copy of the list.
        auto own = std::make_shared<Chunk>();
        // Entries hold their trees by handle, so this copies no tree and the unchanged entries
        // keep their copies.
        own->entries = piece.chunk->entries;
        piece.chunk = std::move (own);
        piece.published = false;
    }

    changed = true;
    return piece.chunk->entries;
}

void SourceMirror::insertAt (size_t index, const juce::ValueTree& child)
{
    if (pieces.empty())
        pieces.push_back ({ std::make_shared<Chunk>(), false });

    // Appended to the last piece, or put before the entry now at that place.
    auto place = placeOf (index);
    if (place.piece == pieces.size())
        place = { pieces.size() - 1, pieces.back().chunk->entries.size() };

    auto& entries = editPiece (place.piece);
    entries.insert (entries.begin() + (std::ptrdiff_t) place.offset, Entry { child, {} });
    ++total;

    // A piece that has grown to twice the size is cut in two.
    if (entries.size() >= 2 * Chunk::preferredSize)
    {
        // Were preferredSize 4, the eighth entry would leave two pieces of 4. editPiece has left
        // the first unpublished, and the second starts so.
        auto second = std::make_shared<Chunk>();
        const auto half = entries.begin() + (std::ptrdiff_t) (entries.size() / 2);
        second->entries.assign (std::make_move_iterator (half), std::make_move_iterator (entries.end()));
        entries.erase (half, entries.end());
        pieces.insert (pieces.begin() + (std::ptrdiff_t) place.piece + 1, Piece { std::move (second), false });
    }
}

Entry SourceMirror::removeAt (size_t index)
{
    const auto place = placeOf (index);
    // The index must be below total. editPiece comes before the move, which would otherwise empty
    // an entry that a snapshot holds.
    auto& entries = editPiece (place.piece);
    auto removed = std::move (entries[place.offset]);
    entries.erase (entries.begin() + (std::ptrdiff_t) place.offset);
    --total;

    if (entries.empty() && pieces.size() > 1)
        pieces.erase (pieces.begin() + (std::ptrdiff_t) place.piece);

    return removed;
}

// Returns total when the entry isn't where the source has it: the list is then out of step. A
// right guess spares a search through the source, and a stale hint does no harm, as the entry is
// compared.
size_t SourceMirror::indexOf (const juce::ValueTree& entry)
{
    // Changes come in runs: the same entry again, or the next one.
    for (const auto guess : { hint, hint + 1 })
        if (const auto* e = entryAt (guess); e != nullptr && e->original == entry)
            return guess;

    const auto index = source.indexOf (entry);
    if (index < 0)
        return total;

    const auto* e = entryAt ((size_t) index);
    return e != nullptr && e->original == entry ? (size_t) index : total;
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
    if (index == total)
    {
        restart();
        return;
    }

    hint = index;
    const auto place = placeOf (index);
    // Snapshots keep the old copy, because editPiece has given the piece its own chunk; the next
    // snapshot makes a fresh one.
    editPiece (place.piece)[place.offset].copy = {};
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
    auto index = total;
    if (source.getChild ((int) index) != child)
        index = (size_t) juce::jmax (0, source.indexOf (child));

    // The source already holds the child while total doesn't count it yet: 10 known entries must
    // now be 11 children. Any other count means the list is out of step.
    if (index > total || source.getNumChildren() != (int) total + 1)
    {
        restart();
        return;
    }

    insertAt (index, child);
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

    const auto* e = juce::isPositiveAndBelow (index, (int) total) ? entryAt ((size_t) index) : nullptr;
    if (e == nullptr || e->original != child)
    {
        restart();
        return;
    }

    removeAt ((size_t) index);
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

    if (! juce::isPositiveAndBelow (oldIndex, (int) total) || ! juce::isPositiveAndBelow (newIndex, (int) total))
    {
        restart();
        return;
    }

    auto moved = removeAt ((size_t) oldIndex);
    // newIndex counts after the removal: moving 1 to 3 turns A B C D E into A C D B E.
    insertAt ((size_t) newIndex, moved.original);
    // insertAt may have cut the piece, so the place is looked up again. It left the chunk
    // unpublished, so the copy, still good after a mere move, can be put back directly.
    const auto place = placeOf ((size_t) newIndex);
    pieces[place.piece].chunk->entries[place.offset].copy = std::move (moved.copy);
}

void SourceMirror::valueTreeRedirected (juce::ValueTree&)
{
    // A handle set to another tree has other children, so the list is read again from the start.
    const std::lock_guard<std::mutex> guard (stateLock);
    restart();
}
