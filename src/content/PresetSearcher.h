#pragma once

#include "core/InternalPlugin.h"
#include "core/SlicedWork.h"

#include <atomic>
#include <functional>
#include <unordered_map>
#include <vector>

/** The processor's background thread "Preset Searching".

    Its library sync brings the library's preset entries of the plug-in into
    line with the ".fx" files below the plug-in's preset folder: entries
    without a name, duplicates of name and pack, and entries whose file is gone
    are dropped; every preset file gets an entry with its folder as pack. The
    pass works on a copy of the entries taken on the message thread (after the
    library's load), reads the files and makes the processor's list of preset
    names on its own thread, and hands the result back on the message thread,
    where it is applied to the library's entries in place under the library's
    lock and given to the processor. The copying and the applying are done a
    slice at a time, so that the message thread gets its turn in between
    however large the library is. */
class InternalPlugin::PresetSearcher : public juce::Thread
{
public:
    explicit PresetSearcher (InternalPlugin& owner);
    ~PresetSearcher() override;

    /** Any thread but this one: asks for a library sync; nothing happens while
        one waits or runs. */
    void startLibrarySync();

    /** True from a sync's request until its result has been handed over. */
    bool isSyncRequested() const noexcept { return syncRequested.load(); }

    /** How many of the library's entries the pass under way has listed and
        copied so far (message thread). */
    size_t getNumListed() const noexcept { return copied; }

    void run() override;

    /** One library entry during a pass: the entry itself (invalid for a new
        one) and the copy the pass works on. */
    struct Entry
    {
        juce::ValueTree original, work;
        bool removed = false;
        bool hasFile = false; ///< a preset file of this name was found
    };

    /** The cleaning and the file walk of a pass, on the copies; false when
        exitRequested said so before the end. */
    static bool reconcile (std::vector<Entry>& entries, const juce::File& folder, const std::function<bool()>& exitRequested);

    /** The names of the preset files a pass found, for the processor's preset
        list: in the order of a comparison ignoring case, each name once. */
    static juce::StringArray namesWithFiles (const std::vector<Entry>& entries);

    /** Where applying a pass to the library's entries has got to. The
        entries the pass listed come first, in the order the section had then;
        the entries it made for new preset files follow. */
    struct Applying
    {
        std::vector<Entry> entries;
        bool prepared = false;  ///< listed, unremoved and the keys of byName are set
        size_t listed = 0;      ///< the entries of the section, before the new ones
        size_t unremoved = 0;   ///< the removals of the listed entries below this are still to do
        bool removed = false;   ///< the removals are done
        size_t indexed = 0;     ///< the section's entries before this were looked for in byName
        size_t next = 0;        ///< the entries before this are applied
        /** The names of the new entries, each with the section's entry of that
            name once one is found (the message thread may make one meanwhile). */
        std::unordered_map<juce::String, juce::ValueTree> byName;
    };

    /** Applies a pass to the library's entries for about `ms` milliseconds
        (an entry at least), every step of it; true when it is done. The
        caller holds the library's lock. */
    static bool applySome (juce::ValueTree& section, Applying& applying, double ms);

    /** Applies a pass to the library's entries at once; the caller holds the library's lock. */
    static void applyTo (juce::ValueTree& section, const std::vector<Entry>& entries);

    /** The message-thread time a slice of a sync's copying or applying aims at. */
    static constexpr double sliceMs = 2.0;

    /** The word search: entries whose name, group, comments, tags, title,
        preset or pack name contains a word of the text (ignoring case). */
    static juce::Array<juce::ValueTree> findWords (const juce::ValueTree& presets, const juce::String& text,
                                                   const std::function<bool()>& exitRequested);

    enum Mode { wordSearchMode = 0, librarySyncMode = 1 };

    juce::String query;     ///< the word search's text
    juce::ValueTree results; ///< receives the word search's finds when valid
    std::atomic<int> mode { wordSearchMode };

    static constexpr int ownStopWaitMs = 1000;

private:
    juce::WeakReference<InternalPlugin> processor;
    juce::SharedResourcePointer<MySharedData> sharedData;
    std::atomic<bool> syncRequested { false };

    // The input of the pass; set on the message thread before the thread starts.
    juce::String product;
    juce::File folder;
    std::vector<Entry> entries;
    juce::StringArray previousList; ///< the processor's list when the pass began
    juce::ValueTree searchedPresets;

    // The message thread's side of a pass, a slice per tick: listing and
    // copying the entries before the thread starts, applying its result after.
    SlicedWork slices;
    bool listed = false; ///< the pass's listing has begun
    size_t copied = 0;   ///< the section's entries before this are listed and copied
    std::vector<std::vector<Entry>> discarded; ///< listings given up, let go of a slice at a time
    Applying applying;
    juce::ValueTree appliedSection;
    MergedPresetList foundNames;

    void beginPass();
    bool copySlice();
    bool isListedAsSeen (const juce::ValueTree& section) const;
    void restartListing();
    void finishPass (std::vector<Entry> result, MergedPresetList names);
    bool applySlice();
    void syncLibrary();
    void searchText();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSearcher)
};
