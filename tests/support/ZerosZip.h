#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <utility>
#include <vector>

/** Archives of entries full of zeros, deflated: a few kilobytes that unpack
    to as much as asked, for the pack installer's limits. */
namespace ZerosZip
{
    /** A stream of n zero bytes that holds none of them. */
    class Zeros : public juce::InputStream
    {
    public:
        explicit Zeros (juce::int64 n) : length (n) {}
        juce::int64 getTotalLength() override { return length; }
        bool isExhausted() override { return position >= length; }
        juce::int64 getPosition() override { return position; }
        bool setPosition (juce::int64 p) override { position = juce::jlimit ((juce::int64) 0, length, p); return true; }

        int read (void* dest, int n) override
        {
            const auto count = (int) juce::jlimit ((juce::int64) 0, (juce::int64) juce::jmax (0, n), length - position);
            std::memset (dest, 0, (size_t) count);
            position += count;
            return count;
        }

    private:
        juce::int64 length, position = 0;
    };

    /** A zip of (name, size) entries of zeros, at the strongest compression. */
    inline juce::MemoryBlock make (const std::vector<std::pair<juce::String, juce::int64>>& entries)
    {
        juce::ZipFile::Builder builder;
        for (const auto& [name, size] : entries)
            builder.addEntry (new Zeros (size), 9, name, juce::Time::getCurrentTime());

        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }
}
