/*
 * Spreads a block's notes and controllers over the parameters mapped to them. rebuild walks the
 * parameters once and chains them per message key; process looks up each event, packs every hit as
 * a parameter and an event number, sorts the hits and serves the parameters in list order.
 * Parameters that were learning at the rebuild are merged in by position and get the whole block.
 * When a table overflows, plainWay does the work instead.
 */
#include "params/MidiMapIndex.h"

#include "params/MidiParam.h"

#include <algorithm>

MidiMapIndex::MidiMapIndex()
    : heads ((size_t) numKeys, noNode),
      nodes ((size_t) maxNodes),
      slowParams ((size_t) maxSlowParams),
      events ((size_t) maxEvents),
      gathered ((size_t) maxEvents),
      pairs ((size_t) maxPairs)
{
}

int MidiMapIndex::keyOf (const juce::uint8* data, int size) noexcept
{
    if (size != 3)
        return -1;

    // Note 60 on channel 3 (92 3C) gets key 2 * 256 + 60 = 572; controller 7 on channel 1 (B0 07)
    // gets 4096 + 7 = 4103.
    const auto status = data[0];
    const auto isNote = status >= 0x80 && status <= 0x9f;
    const auto isController = (status & 0xf0) == 0xb0;
    if (! isNote && ! isController)
        return -1;

    // A note mapping matches note-on and note-off alike: same channel and number.
    return (isNote ? 0 : 16 * 256) + (status & 0x0f) * 256 + data[1];
}

bool MidiMapIndex::addNode (int key, int param) noexcept
{
    // Parameters come in ascending order, so a repeat is at the head.
    const auto head = heads[(size_t) key];
    if (head != noNode && nodes[(size_t) head].param == param)
        return true;

    if (numNodes == maxNodes)
        return false;

    // The new node goes in front, so a chain runs from the highest parameter to the lowest; the
    // sort in process restores list order.
    nodes[(size_t) numNodes] = { param, head };
    heads[(size_t) key] = numNodes++;
    return true;
}

void MidiMapIndex::rebuild (const juce::OwnedArray<MidiParam>& params, int count, juce::uint32 generation) noexcept
{
    std::fill (heads.begin(), heads.end(), noNode);
    numNodes = numSlow = 0;
    // A pair keeps the parameter number in its upper 16 bits, so larger counts cannot be packed.
    usable = count < (1 << 16);

    for (int i = 0; i < count && usable; ++i)
    {
        auto* p = params.getUnchecked (i);
        if (p == nullptr)
            continue;

        if (p->isLearning())
        {
            if (numSlow == maxSlowParams)
                usable = false;
            else
                slowParams[(size_t) numSlow++] = i;
            continue;
        }

        p->visitMappedMessages ([&] (const juce::MidiMessage& m)
        {
            // Mappings of other messages can never match a three-byte note or controller.
            if (const auto key = keyOf (m.getRawData(), m.getRawDataSize()); key >= 0 && ! addNode (key, i))
                usable = false;
        });
    }

    // Recorded even when the tables overflowed, so a failed build is tried again only after the
    // next change, not at each block.
    indexedCount = count;
    indexedGeneration = generation;
}

void MidiMapIndex::plainWay (const juce::OwnedArray<MidiParam>& params, int count,
                             const juce::MidiBuffer& midi, juce::MidiBuffer& out) noexcept
{
    for (int i = 0; i < count; ++i)
        if (auto* p = params.getUnchecked (i))
            p->processMidi (midi, out, {}, p->getValue());
}

void MidiMapIndex::process (const juce::OwnedArray<MidiParam>& params, int count,
                            const juce::MidiBuffer& midi, juce::MidiBuffer& out) noexcept
{
    // Read before the rebuild: a mapping changed while rebuild runs then leaves a different
    // generation, and the next block rebuilds again.
    const auto generation = MidiLearner::getMappingGeneration();
    if (generation != indexedGeneration || count != indexedCount)
        rebuild (params, count, generation);

    if (! usable)
        return plainWay (params, count, midi, out);

    // The block's notes and controllers, with the parameters each can move.
    int numEvents = 0, numPairs = 0;
    for (const auto metadata : midi)
    {
        const auto status = metadata.numBytes > 0 ? metadata.data[0] : 0;
        const auto noteOrController = (status >= 0x80 && status <= 0x9f) || (status & 0xf0) == 0xb0;
        if (! noteOrController || metadata.numBytes > 3)
            continue; // no learner takes these

        // Falling back is possible here because no parameter has been given anything yet; after
        // the loop below has begun, the plain way would deliver events twice.
        if (metadata.numBytes != 3 || numEvents == maxEvents)
            return plainWay (params, count, midi, out);

        for (auto node = heads[(size_t) keyOf (metadata.data, 3)]; node != noNode; node = nodes[(size_t) node].next)
        {
            if (numPairs == maxPairs)
                return plainWay (params, count, midi, out);
            // Parameter 3 with event 7 packs to 196615 and parameter 5 with event 2 to 327682, so
            // number order is parameter first, event second.
            pairs[(size_t) numPairs++] = (juce::uint32) nodes[(size_t) node].param << 16 | (juce::uint32) numEvents;
        }

        events[(size_t) numEvents++] = metadata;
    }

    // Parameter by parameter in list order, each with its events in buffer order.
    std::sort (pairs.begin(), pairs.begin() + numPairs);

    int pair = 0, slow = 0;
    while (pair < numPairs || slow < numSlow)
    {
        // An exhausted list reports count, which is above every real index, so the minimum picks
        // the other list.
        const auto nextPaired = pair < numPairs ? (int) (pairs[(size_t) pair] >> 16) : count;
        const auto nextSlow = slow < numSlow ? slowParams[(size_t) slow] : count;
        const auto index = std::min (nextPaired, nextSlow);

        int numGathered = 0;
        for (; pair < numPairs && (int) (pairs[(size_t) pair] >> 16) == index; ++pair)
            gathered[(size_t) numGathered++] = events[(size_t) (pairs[(size_t) pair] & 0xffffu)];
        if (index == nextSlow)
            ++slow;

        auto* p = params.getUnchecked (index);
        // Learning is asked again because it may have started since the index was checked; such a
        // parameter needs the whole block, not just its mapped events.
        if (index == nextSlow || p->isLearning())
            p->processMidi (midi, out, {}, p->getValue());
        else
            p->processMidiEvents (gathered.data(), numGathered, {}, p->getValue());
    }
}
