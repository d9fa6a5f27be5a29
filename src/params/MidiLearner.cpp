/*
 * Turns incoming notes and controllers into parameter values, or into new mappings while learning.
 * Events reach processEvent(), which either fills the learnedEntry slot or looks for a matching
 * entry and calls handleMidiValue(). A learned entry takes effect only when
 * serviceLearnedMapping() collects it and adds it to both the live list and the stored tree.
 * Changes to the list copy it, edit the copy and publish() it under entriesWriteLock, while
 * readers hold a scope of entriesGate for as long as they use the pointer.
 */
#include "params/MidiLearner.h"

#include "editor/MessageWindow.h"

namespace
{
    constexpr float oneStep = 0.007874016f; // 1/127 in single precision
    const juce::Identifier midiMapId ("midiMap");

    bool isNoteOrController (const juce::MidiMessage& m)
    {
        return MidiMapEntry::isNoteMessage (m) || m.isController();
    }
}

std::atomic<juce::uint32> MidiLearner::mappingGeneration { 0 };

MidiLearner::MidiLearner()
    : ownedEntries (std::make_unique<const EntryList>())
{
    // Points into the list that ownedEntries keeps alive. It is never null, so readers dereference
    // it without a check.
    entries.store (ownedEntries.get());
}

MidiLearner::~MidiLearner()
{
    // Makes weak references return null before the members go, so a menu still open from
    // showButtonMidiMenu() finds no learner.
    masterReference.clear();
}

void MidiLearner::handleMidiValue (float, double) {}
int MidiLearner::getMidiValue() { return 0; }

juce::String MidiLearner::filterIdentifier (const juce::String& text)
{
    // "Osc 1 Level-A" becomes "Osc1LevelA".
    return text.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

void MidiLearner::setDisplayName (const juce::String& name)
{
    displayName = name;

    const auto filtered = filterIdentifier (name);
    // The identifier names this parameter's node in the map tree, so later renames leave it alone
    // and stored mappings are still found. A name with no usable character leaves it at "none".
    if (identifier == juce::Identifier ("none") && filtered.isNotEmpty())
        identifier = juce::Identifier (filtered);
}

//==============================================================================
bool MidiLearner::hasMappings() const noexcept
{
    const ReaderGate::Scope scope (entriesGate);
    return ! entries.load()->empty();
}

bool MidiLearner::isAnyMappedControlDown() const noexcept
{
    const ReaderGate::Scope scope (entriesGate);
    for (const auto& e : *entries.load())
        if (e.value.load() == 1.0f)
            return true;
    return false;
}

std::vector<MidiMapEntry> MidiLearner::getMappings() const
{
    const ReaderGate::Scope scope (entriesGate);
    // The copy is complete before the scope ends, so the list cannot be freed halfway through.
    return *entries.load();
}

float MidiLearner::valueFromMessage (const juce::MidiMessage& m)
{
    if (m.isController())
        return (float) m.getControllerValue() / 127.0f;
    // A note-on with velocity 0 is not accepted here and ends up as 0, the same as a note-off.
    if (m.isNoteOn (false))
        return (float) m.getVelocity() / 127.0f;
    return 0.0f;
}

bool MidiLearner::matchesMessage (const juce::MidiMessage& m, const juce::String& device, bool includeFine) noexcept
{
    const ReaderGate::Scope scope (entriesGate);

    for (const auto& e : *entries.load())
    {
        if (e.fine && ! includeFine)
            continue;
        // An empty device name accepts entries of every device; any other must equal the entry's
        // own.
        if (device.isNotEmpty() && device != e.device)
            continue;
        if (e.matchesMessage (m))
        {
            // The list is immutable but for these values, which only this thread writes.
            const_cast<MidiMapEntry&> (e).value.store (valueFromMessage (m));
            return true;
        }
    }
    return false;
}

//==============================================================================
void MidiLearner::publish (std::unique_ptr<const EntryList> next)
{
    // Writers hold entriesWriteLock. Readers never wait: the old list is freed
    // only once no reader is inside it.
    entries.store (next.get());
    // Raised after the new list is in place, so a thread that sees the new number also finds the
    // new list.
    mappingGeneration.fetch_add (1, std::memory_order_acq_rel);
    entriesGate.waitForReaders();
    // This assignment frees the old list, so it has to come after the wait.
    ownedEntries = std::move (next);
}

juce::ValueTree MidiLearner::getMidiMapTree()
{
    // A change goes into the tree read last: one written into the tree it
    // replaces would be lost when the settings are saved.
    adoptHandedOverMapTree();
    // Entries lie under mapTree / identifier / midiMap. Missing nodes are created on the way,
    // without undo.
    return mapTree.getOrCreateChildWithName (identifier, nullptr).getOrCreateChildWithName (midiMapId, nullptr);
}

void MidiLearner::startLearning()
{
    learning = true;
    // The list is unchanged, but code that compares generations has to notice that learning has
    // begun.
    mappingGeneration.fetch_add (1, std::memory_order_acq_rel);
    showMessageWindow (" Waiting for Midi ");
    sendChangeMessage();
}

void MidiLearner::processMidi (const juce::MidiBuffer& in, juce::MidiBuffer&, const juce::String& device, float currentValue) noexcept
{
    // Carries the newest coarse value through the block, so a fine event refines a coarse one that
    // came just before it.
    auto last = currentValue;

    if (! learning.load() && ! hasMappings())
        return;

    for (const auto metadata : in)
        processEvent (metadata, device, last);
}

void MidiLearner::processMidiEvents (const juce::MidiMessageMetadata* events, int count, const juce::String& device, float currentValue) noexcept
{
    auto last = currentValue;
    for (int i = 0; i < count; ++i)
        processEvent (events[i], device, last);
}

void MidiLearner::processEvent (const juce::MidiMessageMetadata& metadata, const juce::String& device, float& last) noexcept
{
    // Notes and controllers are three bytes; longer messages would allocate.
    if (metadata.numBytes > 3)
        return;

    const auto message = metadata.getMessage();
    if (! isNoteOrController (message))
        return;

    const auto time = (double) metadata.samplePosition;

    // Reading and resetting the flag in one step lets a single event end the learning.
    if (learning.exchange (false))
    {
        // Handed to the message thread, which stores it and tells the user.
        if (! learnedEntryPending.load (std::memory_order_acquire))
        {
            // This thread writes the slot only while the flag is clear and the message thread
            // reads it only while set, so neither needs a lock.
            learnedEntry.message = message;
            learnedEntry.device = device.isEmpty() ? juce::String() : device;
            learnedEntry.midiValueNormalized = MidiMapEntry (message, {}).midiValueNormalized;
            learnedEntry.fine = false;
            learnedEntryPending.store (true, std::memory_order_release);
        }
        // The event that was learned is not applied as a value too.
        return;
    }

    if (matchesMessage (message, device, false))
    {
        const auto v = valueFromMessage (message);
        last = v;
        handleMidiValue (v, time);
    }
    else if (matchesMessage (message, device, true))
    {
        // Drops the part of the coarse value below one step and puts the fine value there. With
        // last = 0.5 (63.5 steps) and a fine controller at 64, 63/127 + 64/127/127 is about
        // 0.50003. As last stays unchanged, successive fine events replace each other and do not
        // add up.
        const auto v = last - std::fmod (last, oneStep) + valueFromMessage (message) / 127.0f;
        handleMidiValue (v, time);
    }
}

void MidiLearner::adoptHandedOverMapTree()
{
    // An invalid tree is taken out of the slot but does not replace mapTree.
    if (handedOverMapTree.isPending())
        if (auto tree = handedOverMapTree.take(); tree.isValid())
            mapTree = tree;
}

void MidiLearner::serviceLearnedMapping()
{
    adoptHandedOverMapTree();

    if (! learnedEntryPending.load (std::memory_order_acquire))
        return;

    // Copied before the flag is cleared, because from then on the audio thread may overwrite the
    // slot.
    const auto entry = learnedEntry;
    learnedEntryPending.store (false, std::memory_order_release);

    addMapEntry (entry);
    showMessageWindow ("Mapped " + entry.device + entry.message.getDescription());
}

void MidiLearner::addMapEntry (const MidiMapEntry& entry)
{
    {
        // The lock spans both the copy and the publishing; otherwise two writers could start from
        // the same list and one entry would be lost.
        const juce::ScopedLock sl (entriesWriteLock);
        auto next = std::make_unique<EntryList> (*entries.load());
        next->push_back (entry);
        publish (std::move (next));
    }

    learning = false;
    // The stored tree takes new entries at the front while the live list takes them at the back.
    getMidiMapTree().addChild (entry.toTree(), 0, nullptr);
    sendChangeMessage();
}

void MidiLearner::setFine (const juce::MidiMessage& m, bool fine)
{
    const auto isController = m.isController();
    if (! isController && ! MidiMapEntry::isNoteMessage (m))
        return;

    const auto number = isController ? m.getControllerNumber() : m.getNoteNumber();
    const juce::ScopedLock sl (entriesWriteLock);
    auto next = std::make_unique<EntryList> (*entries.load());
    auto map = getMidiMapTree();

    for (auto& e : *next)
    {
        // Compares the kind and number only; channel and device play no part.
        const auto matches = isController ? (e.message.isController() && e.message.getControllerNumber() == number)
                                          : (MidiMapEntry::isNoteMessage (e.message) && e.message.getNoteNumber() == number);
        if (! matches)
            continue;

        e.fine = fine;
        // Controllers and notes keep their number under different property names. The default of
        // -1 below equals no MIDI number, so children of the other kind are passed over.
        const juce::Identifier key (isController ? "controllerNumber" : "number");
        for (auto child : map)
        {
            if ((int) child.getProperty (key, -1) == number)
            {
                child.setProperty ("fine", fine, nullptr);
                break;
            }
        }
    }

    publish (std::move (next));
}

void MidiLearner::clearMappings()
{
    {
        const juce::ScopedLock sl (entriesWriteLock);
        // Publishes an empty list and not null, which the readers rely on.
        publish (std::make_unique<EntryList>());
    }

    getMidiMapTree().removeAllChildren (nullptr);
    learning = false;
}

void MidiLearner::readMidiMap (juce::ValueTree tree)
{
    const auto id = identifier.toString();
    // With an unsuitable identifier nothing happens at all: the tree is not adopted and no mapping
    // is read.
    if (id.isEmpty() || ! id.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-:#@$%"))
        return;

    // Done before the tree is handed over, so the nodes exist by the time the message thread can
    // take it.
    const auto map = tree.getOrCreateChildWithName (identifier, nullptr).getOrCreateChildWithName (midiMapId, nullptr);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Discards an older tree still waiting in the slot, which would otherwise replace this one
        // at the next adoption.
        handedOverMapTree.take();
        mapTree = tree;
    }
    else
    {
        handedOverMapTree.put (tree);
    }

    const juce::ScopedLock sl (entriesWriteLock);
    // Starts from the current mappings, so reading adds to them and does not replace them.
    auto next = std::make_unique<EntryList> (*entries.load());

    for (const auto& child : map)
    {
        auto e = MidiMapEntry::fromTree (child);

        // A held entry without a device covers every device. The search includes entries added
        // earlier in this loop.
        const auto duplicate = std::any_of (next->begin(), next->end(), [&e] (const MidiMapEntry& held)
        {
            return held.matchesMessage (e.message) && (held.device.isEmpty() || held.device == e.device);
        });

        if (duplicate)
            break;

        next->push_back (e);
    }

    publish (std::move (next));
}

//==============================================================================
juce::PopupMenu MidiLearner::buildMidiMenu (std::optional<juce::Colour> mappingColour) const
{
    juce::PopupMenu menu;
    menu.addItem (learnItemId, "Add Midi Trigger");
    menu.addItem (clearItemId, "Clear Shortcuts");

    const auto mappings = getMappings();
    if (! mappings.empty())
    {
        menu.addSectionHeader ("Mapped:");
        // Lists the last entry first, yet each id keeps its list index: three mappings appear as
        // 1002, 1001, 1000.
        for (int i = (int) mappings.size(); --i >= 0;)
        {
            const auto text = mappings[(size_t) i].message.getDescription();
            if (mappingColour.has_value())
                menu.addColouredItem (firstMappingItemId + i, text, *mappingColour);
            else
                menu.addItem (firstMappingItemId + i, text);
        }
    }

    return menu;
}

juce::PopupMenu MidiLearner::createMidiMenu() const
{
    return buildMidiMenu ({});
}

bool MidiLearner::showButtonMidiMenu (juce::Component* button)
{
    // False tells the caller that no menu was opened for this click.
    if (! juce::ModifierKeys::currentModifiers.isRightButtonDown())
        return false;

    auto menu = buildMidiMenu (juce::Colour (0xff008000));

    // The menu returns at once and answers later, when the learner may already be deleted.
    juce::WeakReference<MidiLearner> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button), [self] (int result)
    {
        if (auto* learner = self.get())
            midiMenuCallback (result, learner);
    });
    return true;
}

void MidiLearner::midiMenuCallback (int result, MidiLearner* learner)
{
    if (learner == nullptr)
        return;

    // Other results, such as 0 for a dismissed menu or the id of a listed mapping, do nothing.
    if (result == learnItemId)
        learner->startLearning();
    else if (result == clearItemId)
        learner->clearMappings();
}
