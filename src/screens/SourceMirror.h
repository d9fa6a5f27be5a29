#pragma once

#include "screens/LocalLibrarySearch.h"

#include <memory>
#include <mutex>
#include <vector>

/** The entries of a searched tree (its direct children), each with a private
    copy, kept in step with the tree by listening to it: a snapshot taken after
    a change copies only the entries that changed since the last one, and
    shares every chunk of entries that did not change with the snapshots
    before it, so that its cost does not grow with the library.

    The scanner changes the samples under the library's lock and tells this on
    its own thread, so the mirror is attached, detached and read under that
    lock; its own state has a lock of its own, for the changes that the
    message thread makes without the library's. */
class SourceMirror : private juce::ValueTree::Listener
{
public:
    SourceMirror (juce::ValueTree source, juce::CriticalSection& libraryLock);
    ~SourceMirror() override;

    const juce::ValueTree& getSource() const noexcept { return source; }

    /** The entries as they are now (message thread): the last snapshot when
        nothing has changed since, otherwise a new one that shares the copies
        of the entries that have not changed. */
    std::shared_ptr<const LocalLibrarySearch::Snapshot> snapshot();

    /** Makes copies of the entries that have none for about that long
        (message thread, at least one copy); true when none is missing, so
        that snapshot() copies nothing. A new mirror of a large library
        makes its copies in such slices rather than in one long stall. */
    bool copySlice (double ms);

    /** Lets go of the last snapshot (message thread); false when there was
        none. Its entries' keys and handles are thousands of frees for a
        large library: a mirror about to go does this a tick before it hands
        over its copies. */
    bool dropSnapshot();

    /** Hands over the copies it holds (message thread), leaving none: for a
        mirror about to go, whose copies are to be freed elsewhere. */
    std::vector<juce::ValueTree> takeCopies();

    /** Like takeCopies, but a run of entries at a time for about `ms` (at
        least one run), appending to `copies`: the entries' keys and texts
        are freed as they go, thousands for a large library. The first call
        stops following the source; true once nothing is left. */
    bool handOverCopies (std::vector<juce::ValueTree>& copies, double ms);

private:
    juce::ValueTree source;
    juce::CriticalSection& libraryLock;

    /** A run of the source's entries. A published piece's chunk is in a
        snapshot and never changes again: a change gives the piece a chunk
        of its own first. An entry without a copy is to be copied (never in
        a published piece). */
    struct Piece
    {
        std::shared_ptr<LocalLibrarySearch::Chunk> chunk;
        bool published = false;
    };

    struct Place
    {
        size_t piece = 0, offset = 0;
    };

    std::mutex stateLock;
    std::vector<Piece> pieces; ///< in the source's order
    size_t total = 0;          ///< entries in all pieces
    bool changed = true;
    bool detached = false;     ///< no longer follows the source (handing over)
    size_t hint = 0;           ///< where the last changed entry was
    size_t copiedPiece = 0;    ///< copySlice's place
    std::shared_ptr<const LocalLibrarySearch::Snapshot> last;

    void restart();
    void entryChanged (const juce::ValueTree& tree);
    size_t indexOf (const juce::ValueTree& entry);
    const LocalLibrarySearch::Entry* entryAt (size_t index) const;
    Place placeOf (size_t index) const;
    std::vector<LocalLibrarySearch::Entry>& editPiece (size_t piece);
    void insertAt (size_t index, const juce::ValueTree& child);
    LocalLibrarySearch::Entry removeAt (size_t index);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    JUCE_DECLARE_NON_COPYABLE (SourceMirror)
};
