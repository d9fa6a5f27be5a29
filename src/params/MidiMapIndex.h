#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

class MidiParam;

/** The MIDI-learn matching of one processor's parameters, at a cost per block
    that follows the block's events, not the number of mapped parameters.

    It keeps, for every three-byte note and controller message (by channel,
    kind and number), the parameters with a mapping that such a message can
    match. A block's events then reach only those parameters; each parameter
    still takes its events in buffer order, through its own learner, and the
    parameters still take their turns in list order, so every value, gesture
    and notification comes out as if each learner had walked the whole block.

    Audio thread only. The index follows the process-wide mapping generation
    (bumped by every change of a learner's mappings and by every start of
    learning) and is rebuilt, without allocating, at the first block after a
    change. Whatever does not fit its fixed tables (or a block holding a note
    or controller message that is not three bytes long) goes the plain way:
    every learner walks the whole block. */
class MidiMapIndex
{
public:
    MidiMapIndex();

    /** Hands the block to the learners of params[0 .. count), as each one's
        processMidi (midi, out, {}, its current value) would in list order. */
    void process (const juce::OwnedArray<MidiParam>& params, int count,
                  const juce::MidiBuffer& midi, juce::MidiBuffer& out) noexcept;

    static constexpr int maxEvents = 512, maxPairs = 2048, maxNodes = 2048, maxSlowParams = 64;

private:
    static constexpr int numKeys = 2 * 16 * 256;
    static constexpr int noNode = -1;

    struct Node
    {
        int param, next;
    };

    std::vector<int> heads;                // per key: first node, or noNode
    std::vector<Node> nodes;
    std::vector<int> slowParams;           // learning when indexed: always the plain way
    std::vector<juce::MidiMessageMetadata> events, gathered;
    std::vector<juce::uint32> pairs;       // parameter << 16 | event

    int numNodes = 0, numSlow = 0, indexedCount = -1;
    juce::uint32 indexedGeneration = 0;
    bool usable = false;

    /** The key of a message, or -1 when no note or controller mapping can match it. */
    static int keyOf (const juce::uint8* data, int size) noexcept;

    void rebuild (const juce::OwnedArray<MidiParam>& params, int count, juce::uint32 generation) noexcept;
    bool addNode (int key, int param) noexcept;
    static void plainWay (const juce::OwnedArray<MidiParam>& params, int count,
                          const juce::MidiBuffer& midi, juce::MidiBuffer& out) noexcept;

    JUCE_DECLARE_NON_COPYABLE (MidiMapIndex)
};
