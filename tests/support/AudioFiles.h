#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

/** Writes a silent 8-bit mono WAV file of the given number of frames (the
    library measures files by their header and data size). */
inline bool writeSilentWav (const juce::File& file, juce::int64 frames, int sampleRate = 8000)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;

    out.setPosition (0);
    out.truncate();

    const auto dataBytes = (juce::uint32) frames;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);     // PCM
    out.writeShort (1);     // mono
    out.writeInt (sampleRate);
    out.writeInt (sampleRate); // bytes per second
    out.writeShort (1);     // block align
    out.writeShort (8);     // bits
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);

    juce::HeapBlock<char> silence ((size_t) std::min<juce::int64> (frames, 1 << 16), true);
    for (auto left = frames; left > 0;)
    {
        const auto n = std::min<juce::int64> (left, 1 << 16);
        std::memset (silence.get(), 128, (size_t) n);
        out.write (silence.get(), (size_t) n);
        left -= n;
    }

    out.flush();
    return out.getStatus().wasOk();
}
