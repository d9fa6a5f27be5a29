#pragma once

#include "core/MySharedData.h"
#include "core/TreeSlot.h"
#include "params/MidiMapEntry.h"
#include "params/ReaderGate.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

/** The first base of every host parameter: its identifier, display name,
    inversion flag and MIDI mappings, and MIDI learn.

    The audio thread reads the mappings while the message and loading threads
    learn, clear and read them: the list is an immutable snapshot that writers
    replace (waiting until no reader still uses the old one), so the audio
    thread never sees a list being changed or freed, and never locks or
    allocates. A mapping learned on the audio thread is handed to the message
    thread through a single slot. */
class MidiLearner : public juce::ChangeBroadcaster
{
public:
    MidiLearner();
    ~MidiLearner() override;

    /** Applies a value received from a mapped control. */
    virtual void handleMidiValue (float value, double time);

    /** The parameter's value as a 7-bit MIDI value. */
    virtual int getMidiValue();

    //==============================================================================
    /** Sets the display name; while the identifier is still "none", the name
        with everything but letters, digits and "_" removed becomes it. */
    void setDisplayName (const juce::String& name);

    juce::String getName() const { return displayName.isEmpty() ? juce::String ("none") : displayName; }

    bool isLearning() const noexcept { return learning.load(); }
    bool hasMappings() const noexcept;
    bool isAnyMappedControlDown() const noexcept;

    /** A copy of the mappings, in order. */
    std::vector<MidiMapEntry> getMappings() const;

    static float valueFromMessage (const juce::MidiMessage& m);

    /** Finds the first mapping that matches; it remembers the message's value. */
    bool matchesMessage (const juce::MidiMessage& m, const juce::String& device, bool includeFine) noexcept;

    //==============================================================================
    void startLearning();
    void stopLearning() noexcept { learning = false; }

    /** Audio thread: learns from or applies the block's notes and controllers. */
    void processMidi (const juce::MidiBuffer& in, juce::MidiBuffer& out, const juce::String& device, float currentValue) noexcept;

    /** Audio thread: as processMidi, for the given events only, in their order
        (the processor's index passes the events that can match a mapping). */
    void processMidiEvents (const juce::MidiMessageMetadata* events, int count, const juce::String& device, float currentValue) noexcept;

    /** Calls visit (message) for the message of every mapping. Audio thread too. */
    template <typename Visitor>
    void visitMappedMessages (Visitor&& visit) const noexcept
    {
        const ReaderGate::Scope scope (entriesGate);
        for (const auto& e : *entries.load())
            visit (e.message);
    }

    /** Changes with every change of any learner's mappings and every start of
        learning, in the whole process. Any thread. */
    static juce::uint32 getMappingGeneration() noexcept { return mappingGeneration.load (std::memory_order_acquire); }

    void addMapEntry (const MidiMapEntry& entry);
    void setFine (const juce::MidiMessage& m, bool fine);
    void clearMappings();

    /** Adopts tree as the map tree and reads this parameter's stored mappings. */
    void readMidiMap (juce::ValueTree tree);

    /** The "Midi Learn" submenu: 221 learn, 222 clear, then the mappings. */
    juce::PopupMenu createMidiMenu() const;
    bool showButtonMidiMenu (juce::Component* button);
    static void midiMenuCallback (int result, MidiLearner* learner);

    static constexpr int learnItemId = 221, clearItemId = 222;

    /** Listed mappings take ids from here on, clear of the widgets' fixed ids
        (11 invert, 12 parameter editor). */
    static constexpr int firstMappingItemId = 1000;

    /** Message thread: stores a mapping the audio thread learned, if any, and
        takes over a map tree that another thread read. */
    void serviceLearnedMapping();

    /** Message thread: takes over a map tree that another thread read, if any
        (every change of the mappings does so first). */
    void adoptHandedOverMapTree();

    static juce::String filterIdentifier (const juce::String& text);

    //==============================================================================
    juce::Identifier identifier { "none" };
    /** Where the mappings are stored; message thread (a load on another
        thread hands the tree over, taken by serviceLearnedMapping). */
    juce::ValueTree mapTree { "settings" };
    juce::String displayName { "none" };
    std::atomic<bool> inverted { false };

private:
    using EntryList = std::vector<MidiMapEntry>;

    std::atomic<bool> learning { false };
    std::atomic<const EntryList*> entries;
    std::unique_ptr<const EntryList> ownedEntries;
    ReaderGate entriesGate;
    juce::CriticalSection entriesWriteLock;

    // The hand-over slot of a mapping learned on the audio thread.
    MidiMapEntry learnedEntry;
    std::atomic<bool> learnedEntryPending { false };

    TreeSlot handedOverMapTree;

    juce::SharedResourcePointer<MySharedData> sharedData;

    static std::atomic<juce::uint32> mappingGeneration;

    void processEvent (const juce::MidiMessageMetadata& metadata, const juce::String& device, float& last) noexcept;
    void publish (std::unique_ptr<const EntryList> next);
    juce::PopupMenu buildMidiMenu (std::optional<juce::Colour> mappingColour) const;
    juce::ValueTree getMidiMapTree();

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiLearner)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearner)
};
