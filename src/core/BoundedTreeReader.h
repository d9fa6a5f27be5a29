#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Reads the binary value-tree format from untrusted bytes (host state, user,
    settings and library files) with limits on size, depth and counts.

    JUCE's own reader trusts every count it reads: a few bytes claiming 2^31
    properties spin for minutes, and deep nesting overflows the stack. This one
    checks every count against the bytes that remain and gives an invalid tree
    for anything truncated, oversized, too deep or malformed. */
class BoundedTreeReader
{
public:
    struct Limits
    {
        size_t maxBytes = 64u * 1024u * 1024u;
        int maxDepth = 64;
        int maxProperties = 4096;
        int maxChildren = 100000;
        int maxNodes = 1000000;
    };

    static juce::ValueTree read (const void* data, size_t numBytes, const Limits& limits);
    static juce::ValueTree read (const void* data, size_t numBytes) { return read (data, numBytes, Limits {}); }
    static juce::ValueTree read (const juce::MemoryBlock& block) { return read (block.getData(), block.getSize()); }

    /** Reads at most the size limit from the stream; a longer stream is refused. */
    static juce::ValueTree readFromStream (juce::InputStream& input, const Limits& limits);
    static juce::ValueTree readFromStream (juce::InputStream& input) { return readFromStream (input, Limits {}); }

    /** An invalid tree when the file is missing, unreadable, too large or malformed. */
    static juce::ValueTree readFromFile (const juce::File& file, const Limits& limits);
    static juce::ValueTree readFromFile (const juce::File& file) { return readFromFile (file, Limits {}); }
};
