/*
 * Turns a flat byte buffer into a juce::ValueTree by recursive descent, with one cursor that moves
 * forward as names, counts and values are consumed. The file entry point opens a stream, the
 * stream one fills a block, and both end in the buffer overload, which runs a Parser made for that
 * one call. A node is read as its type name, a property count, the name and value pairs, a child
 * count and then the children, each in the same layout. Each step returns false on bad input, and
 * one false abandons the whole tree, so callers get a complete tree or an invalid one.
 */
#include "core/BoundedTreeReader.h"

#include "core/TreeWithProperties.h"

#include <algorithm>

#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
    // The byte that opens a stored value and selects how the rest of it is read. The value's
    // announced size counts this byte, so a 32-bit int is announced as 5.
    enum VarMarker : juce::uint8
    {
        markerInt = 1,
        markerBoolTrue = 2,
        markerBoolFalse = 3,
        markerDouble = 4,
        markerString = 5,
        markerInt64 = 6,
        markerArray = 7,
        markerBinary = 8,
        markerUndefined = 9
    };

    // Holds the cursor, the node count and the name cache for one buffer. It keeps only a pointer
    // to the data and a reference to the limits, so both must outlive it.
    class Parser
    {
    public:
        Parser (const juce::uint8* d, size_t n, const BoundedTreeReader::Limits& l)
            : data (d), size (n), limits (l) {}

        // The root is depth 0, and a node's values are read one level below it. A node at exactly
        // maxDepth is therefore accepted only when it has no properties. The result is assigned at
        // the very end, so a failure leaves it untouched.
        bool readTree (juce::ValueTree& result, int depth)
        {
            if (depth > limits.maxDepth || ++nodes > limits.maxNodes)
                return false;

            juce::Identifier type;
            if (! readName (type))
                return false;

            int numProperties = 0;
            // Each property needs at least a one-byte name, a terminator and a size byte.
            if (! readCount (numProperties, limits.maxProperties, 3))
                return false;

            // Gathered first and set in one step; children are read after, so one list serves every node.
            properties.clear();

            for (int i = 0; i < numProperties; ++i)
            {
                juce::Identifier name;
                juce::var value;

                if (! readName (name) || ! readVar (value, depth + 1))
                    return false;

                // A name twice is damage: JUCE never writes one.
                const auto same = std::find_if (properties.begin(), properties.end(), [&name] (const auto& p) { return p.name == name; });
                if (same != properties.end())
                    return false;

                properties.emplace_back (name, std::move (value));
            }

            auto tree = makeTreeWithProperties (type, properties);
            properties.clear();

            int numChildren = 0;
            // A child needs at least a type, its terminator and two counts.
            if (! readCount (numChildren, limits.maxChildren, 4))
                return false;

            for (int i = 0; i < numChildren; ++i)
            {
                juce::ValueTree child;
                if (! readTree (child, depth + 1))
                    return false;

                tree.appendChild (child, nullptr);
            }

            result = tree;
            return true;
        }

    private:
        // The cursor never passes size, because each read checks what remains before advancing;
        // remaining() relies on this, as its unsigned subtraction would otherwise wrap.
        const juce::uint8* data;
        size_t size;
        size_t pos = 0;
        const BoundedTreeReader::Limits& limits;
        int nodes = 0;
        std::vector<juce::NamedValueSet::NamedValue> properties;

        // Names repeat from node to node: each distinct one is checked and pooled once.
        std::unordered_map<std::string_view, juce::Identifier> names;
        static constexpr size_t maxKnownNames = 4096;

        size_t remaining() const noexcept { return size - pos; }

        /** UTF-8 that reads back as the same bytes: JUCE's check lets overlong
            forms and zero bytes through, which a string of it would not keep,
            so a tree of it would change on its way through a save. */
        static bool isValidUtf8 (const juce::uint8* text, size_t length)
        {
            if (length == 0)
                return true;

            const auto* chars = reinterpret_cast<const char*> (text);
            if (! juce::CharPointer_UTF8::isValidString (chars, (int) length))
                return false;

            const auto decoded = juce::String::fromUTF8 (chars, (int) length);
            return decoded.getNumBytesAsUTF8() == length && std::memcmp (decoded.toRawUTF8(), chars, length) == 0;
        }

        bool readByte (juce::uint8& b)
        {
            if (remaining() < 1)
                return false;
            b = data[pos++];
            return true;
        }

        // A size byte comes first: its low seven bits give the number of little-endian magnitude
        // bytes, its top bit the sign. So 02 2C 01 is 300 and 81 05 is -5.
        bool readCompressedInt (int& value)
        {
            juce::uint8 sizeByte = 0;
            if (! readByte (sizeByte))
                return false;

            if (sizeByte == 0)
            {
                value = 0;
                return true;
            }

            const auto numBytes = (size_t) (sizeByte & 0x7f);
            if (numBytes > 4 || remaining() < numBytes)
                return false;

            // Zeroed beforehand, so that a magnitude of fewer than four bytes is padded at its
            // high end.
            juce::uint8 bytes[4] = {};
            std::memcpy (bytes, data + pos, numBytes);
            pos += numBytes;

            // Widened to 64 bits so that negating cannot overflow: a magnitude of 2^31 is accepted
            // with the sign bit set, as the lowest int, and refused without it.
            const auto magnitude = (juce::int64) juce::ByteOrder::littleEndianInt (bytes);
            const auto signedValue = (sizeByte & 0x80) != 0 ? -magnitude : magnitude;

            if (signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max())
                return false;

            value = (int) signedValue;
            return true;
        }

        // A count of items that each need at least minBytesPerItem more bytes.
        bool readCount (int& count, int maxCount, size_t minBytesPerItem)
        {
            if (! readCompressedInt (count) || count < 0 || count > maxCount)
                return false;

            // With 10 bytes left, a count of 3 at 4 bytes per item needs 12 and is refused before
            // any item is read.
            return (size_t) count * minBytesPerItem <= remaining();
        }

        /** A type or property name: false when it is empty or not UTF-8. */
        bool readName (juce::Identifier& name)
        {
            const auto* start = data + pos;
            // The search is confined to the remaining bytes, so a name without a terminator fails
            // instead of running off the buffer.
            const auto* end = static_cast<const juce::uint8*> (std::memchr (start, 0, remaining()));
            if (end == nullptr || end == start)
                return false;

            const auto length = (size_t) (end - start);
            const std::string_view key (reinterpret_cast<const char*> (start), length);

            // The keys are views into the input buffer, not copies. A hit needs no UTF-8 check, as
            // only names that passed it are stored.
            if (const auto known = names.find (key); known != names.end())
            {
                name = known->second;
            }
            else
            {
                if (! isValidUtf8 (start, length))
                    return false;

                name = juce::Identifier (juce::String::fromUTF8 (key.data(), (int) length));

                // A full cache stops growing, and further new names are still read, just checked
                // again each time they occur.
                if (names.size() < maxKnownNames)
                    names.emplace (key, name);
            }

            // The extra one steps over the terminator.
            pos += length + 1;
            return true;
        }

        // The format is little-endian, as is every machine this runs on.
        template <typename T>
        bool readLittleEndian (T& value)
        {
            if (remaining() < sizeof (T))
                return false;

            // Copied rather than read through a cast pointer, since a value can start at any
            // address in the buffer.
            std::memcpy (&value, data + pos, sizeof (T));
            pos += sizeof (T);
            return true;
        }

        // Reads a size, a marker and a payload. Arrays call back into this with a greater depth,
        // so nested arrays use up the same depth limit as nested nodes.
        bool readVar (juce::var& value, int depth)
        {
            if (depth > limits.maxDepth)
                return false;

            int numBytes = 0;
            if (! readCompressedInt (numBytes))
                return false;

            // A void value is the size alone, with no marker after it.
            if (numBytes <= 0)
            {
                value = juce::var();
                return true;
            }

            if ((size_t) numBytes > remaining())
                return false;

            // Taken before the marker is read, because the announced size includes it.
            const auto endOfValue = pos + (size_t) numBytes;
            juce::uint8 marker = 0;
            readByte (marker);

            bool ok = true;

            switch (marker)
            {
                case markerInt:       { juce::int32 v = 0; ok = readLittleEndian (v); value = (int) v; break; }
                case markerInt64:     { juce::int64 v = 0; ok = readLittleEndian (v); value = v; break; }
                case markerBoolTrue:  value = true; break;
                case markerBoolFalse: value = false; break;
                // An infinity or NaN fails the whole tree, not just this property.
                case markerDouble:    { double v = 0; ok = readLittleEndian (v) && std::isfinite (v); value = v; break; }
                case markerUndefined: value = juce::var::undefined(); break;

                case markerString:
                {
                    // Trailing zeros are dropped before the check, which would refuse them: "ab"
                    // with its terminator is announced as 4, leaves 3 after the marker and is read
                    // as 2.
                    auto length = (size_t) numBytes - 1;
                    const auto* text = reinterpret_cast<const char*> (data + pos);
                    while (length > 0 && text[length - 1] == 0)
                        --length;
                    if (! isValidUtf8 (data + pos, length))
                        return false;
                    value = juce::String::fromUTF8 (text, (int) length);
                    pos = endOfValue;
                    break;
                }

                case markerBinary:
                    // JUCE compares two empty blocks through a null pointer
                    // (a second load over the first does), and the plug-in
                    // keeps no binary values: an empty one is no value.
                    if (numBytes > 1)
                        value = juce::MemoryBlock (data + pos, (size_t) numBytes - 1);
                    pos = endOfValue;
                    break;

                case markerArray:
                {
                    int count = 0;
                    // An item can be as small as one byte, the zero size of a void value. Items
                    // are checked against the whole buffer here; the test after the switch catches
                    // an array that overruns its own size.
                    ok = readCount (count, limits.maxChildren, 1);
                    juce::Array<juce::var> items;

                    for (int i = 0; ok && i < count; ++i)
                    {
                        juce::var item;
                        ok = readVar (item, depth + 1);
                        items.add (item);
                    }

                    value = items;
                    break;
                }

                // An unknown marker costs only its own value: the announced size lets the reader
                // skip it and carry on with the next property.
                default:
                    value = juce::var();
                    pos = endOfValue;
                    break;
            }

            // A value never reads past the size that it announced.
            if (! ok || pos > endOfValue)
                return false;

            // Skips any bytes that the value announced but its type did not use, so the next item
            // starts in the right place.
            pos = endOfValue;
            return true;
        }
    };
}

juce::ValueTree BoundedTreeReader::read (const void* data, size_t numBytes, const Limits& limits)
{
    if (data == nullptr || numBytes == 0 || numBytes > limits.maxBytes)
        return {};

    Parser parser (static_cast<const juce::uint8*> (data), numBytes, limits);
    juce::ValueTree result;
    // Bytes that follow the root node are ignored.
    return parser.readTree (result, 0) ? result : juce::ValueTree();
}

juce::ValueTree BoundedTreeReader::readFromStream (juce::InputStream& input, const Limits& limits)
{
    juce::MemoryBlock block;
    // One byte more than allowed is requested, so that input of exactly the limit can be told from
    // input that is longer.
    const auto wanted = (juce::int64) limits.maxBytes + 1;
    input.readIntoMemoryBlock (block, wanted);

    if (block.getSize() > limits.maxBytes)
        return {};

    return read (block.getData(), block.getSize(), limits);
}

juce::ValueTree BoundedTreeReader::readFromFile (const juce::File& file, const Limits& limits)
{
    // Refuses an oversized file before opening it; the stream reader applies the limit again to
    // the bytes it actually gets.
    if (! file.existsAsFile() || file.getSize() > (juce::int64) limits.maxBytes)
        return {};

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    return readFromStream (in, limits);
}
