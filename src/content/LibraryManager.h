#pragma once

#include "content/API_Adaptor.h"
#include "content/TreeIndex.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class LibraryReader;
class AudioScanner;
class PackInstaller;

/** The local library of the process: the audio samples and tracks found in
    the user's download folders, the preset entries of each plug-in and the
    store packs of each product, kept in value trees and in the section files
    "Samples", "Tracks", "Presets" and "Packs" of the library folder.

    Construction starts a reader thread that loads the section files; the
    loaded content is handed over on the message thread, after which the first
    folder scan starts. Every change of the trees, on any thread, is made under
    `lock`, and the worker threads take it only for short hand-overs, so a
    reader of the trees on the message thread never waits long. The Presets and
    Packs sections are changed on the message thread only (and by whoever holds
    the lock); samples and tracks also by the scanner thread.

    At destruction every section that was loaded (or whose file did not exist)
    is written to a temporary file and renamed over its file; a section whose
    load never finished keeps its file as it was. */
class LibraryManager : public juce::ChangeBroadcaster,
                       public juce::ChangeListener,
                       public juce::ValueTree::Listener,
                       public juce::ComponentListener
{
public:
    LibraryManager();
    ~LibraryManager() override;

    //==============================================================================
    /** The child of "Presets" whose type is name (a plug-in's name), appended when missing. */
    juce::ValueTree getSection (const juce::String& name);

    /** The child of "Packs" whose type is name (a product), appended when missing. */
    juce::ValueTree getChildTree (const juce::String& name);

    /** The sample or track with the store id (then the library UID); a new
        "clip" node, whose information is asked of the store, when none. */
    juce::ValueTree findClip (int id);
    bool isClipOwned (int id);

    //==============================================================================
    /** Lists an audio file as a sample (under a minute) or a track; an invalid
        tree for a preview ("_p") or a file without an audio reader. */
    juce::ValueTree addAudioFile (const juce::File& file);
    juce::ValueTree addSample (const juce::File& file);
    juce::ValueTree addTrack (const juce::File& file);

    /** Fills the missing names, source, length and folder of a node from its file. */
    void readAudioMetadata (juce::ValueTree& node);

    /** What a scan learns of one audio file before it takes the lock. */
    struct AudioFileInfo
    {
        juce::File file;
        juce::int64 lengthInSamples = 0;
        double sampleRate = 0.0;
        double seconds = 0.0; ///< the length as the nodes store it
        bool readable = false;

        /** A minute or more (whole seconds) is a track, anything shorter a sample. */
        bool isTrack() const noexcept { return readable && (double) lengthInSamples / sampleRate >= 60.0; }
    };

    AudioFileInfo probeAudioFile (const juce::File& file) const;

    /** Lists files probed beforehand, all in one short hold of the lock. */
    void addProbedFiles (const std::vector<AudioFileInfo>& files);

    /** The file patterns of the registered audio formats ("*.wav;*.aiff;..."). */
    juce::String getAudioWildcard() const;

    //==============================================================================
    /** Records a folder and scans every recorded folder (and the downloads folder). */
    void addDirectory (const juce::File& folder);

    /** Replaces the library folders, empties samples and tracks and scans exactly these. */
    void setDirectories (const juce::Array<juce::File>& folders);

    //==============================================================================
    // Store packs and web replies

    void storePack (const juce::String& product, const juce::ValueTree& pack);

    /** Stores every pack of a list, as storePack does one by one. */
    void storePacks (const juce::String& product, const juce::ValueTree& list);
    /** The stored pack of that name or id, or an invalid tree. A pack that is
        not stored is asked of the store the first time it is looked up in
        the library's life; one named as a local pack never is. */
    juce::ValueTree getPackByName (const juce::String& product, const juce::String& name);
    juce::ValueTree getPackById (const juce::String& product, int id);

    /** Pack names that only ever name a local folder ("User", where the
        user's own presets go, and the empty name). */
    static bool isLocalPackName (const juce::String& name);

    /** Downloads a file a user asked for from a reply's link (a zip is
        installed once it has arrived); a link outside the address policy
        is refused and the user told. A failed or refused download of a
        preset, clip, sample bank or pack is told when its outcome arrives. */
    void downloadFile (const juce::URL& url);

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    void loadSettings (juce::ValueTree settings);
    void saveSettings (juce::ValueTree settings) const;

    //==============================================================================
    /** True once the section files have been loaded and handed over. */
    bool isLoaded() const noexcept { return loaded.load(); }

    /** Runs the callback on the message thread once the load has been handed
        over: at once when it has. Not at all when the library goes first. */
    void callWhenLoaded (std::function<void()> callback);

    /** Message thread: takes the content the reader found. Sections marked
        settled are written back at destruction. */
    struct LoadedSections
    {
        std::array<juce::ValueTree, 4> trees;
    };
    void handOverLoadedSections (LoadedSections content);

    juce::CriticalSection& getLock() noexcept { return lock; }
    int getNextUID() const;
    AudioScanner* getScanner() const noexcept { return scanner.get(); }
    PackInstaller& getPackInstaller() noexcept { return *packInstaller; }
    LibraryReader* getReader() const noexcept { return reader.get(); }

    /** The section names in file order. */
    static const std::array<juce::Identifier, 4>& sectionNames();

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { sendChangeMessage(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override               { sendChangeMessage(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override        { sendChangeMessage(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override                { sendChangeMessage(); }
    void valueTreeParentChanged (juce::ValueTree&) override                              { sendChangeMessage(); }
    void valueTreeRedirected (juce::ValueTree&) override                                 { sendChangeMessage(); }

    //==============================================================================
    juce::Array<juce::File> libraryPaths;
    juce::ValueTree library { "Library" };
    juce::ValueTree samples { "Samples" }, tracks { "Tracks" }, presets { "Presets" }, packs { "Packs" };
    juce::ValueTree searchResults { "searchResults" };
    API_Adaptor webClient;

    static constexpr int initialUID = 10000;
    static constexpr int readerStopWaitMs = 10000;

private:
    std::unique_ptr<LibraryReader> reader;
    // Only read after construction, so probes may run on any thread.
    mutable juce::AudioFormatManager formatManager;
    juce::CriticalSection lock;
    std::unique_ptr<AudioScanner> scanner;
    std::unique_ptr<PackInstaller> packInstaller;
    int nextUID = initialUID;
    bool uidHandedOut = false;

    TreeIndex samplePaths { samples, "path" }, sampleIds { samples, "id" }, sampleUIDs { samples, "UID" };
    TreeIndex trackPaths { tracks, "path" }, trackIds { tracks, "id" }, trackUIDs { tracks, "UID" };

    std::unordered_set<juce::String> packsAsked; // under lock
    std::atomic<bool> loaded { false };
    std::array<bool, 4> settled {}; // written back at destruction
    bool scanWaitsForLoad = false;
    std::vector<std::function<void()>> loadCallbacks;

    // Made in the constructor, so that worker threads only ever copy it.
    juce::WeakReference<LibraryManager> self;

    void connectToMessageThread();
    void startScan (const juce::StringArray& folders);
    void writeSections();
    juce::ValueTree listSample (const AudioFileInfo& info);
    juce::ValueTree insertSample (const AudioFileInfo& info);
    void storeRecords (const juce::String& product, const juce::Array<juce::ValueTree>& records);
    juce::ValueTree insertTrack (const AudioFileInfo& info);
    void handOutUID (juce::ValueTree& node);
    void requestClipInfo (int id);
    void requestPackList();
    /** Asks the store for a pack by name (a text) or id (a number). */
    void requestPack (const juce::String& product, const juce::var& nameOrId);

    /** The stored pack whose property key equals value; asks the store for it when there is none. */
    juce::ValueTree findOrRequestPack (const juce::String& product, const juce::Identifier& key, const juce::var& value);

    void handleReplies();
    void installDownloadedZip (const API_Adaptor::Result& reply);

    JUCE_DECLARE_WEAK_REFERENCEABLE (LibraryManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryManager)
};
