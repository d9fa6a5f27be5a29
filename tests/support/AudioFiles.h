#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

/** Writes a silent 8-bit mono WAV file of the given number of frames (the
    library measures files by their header and data size). Written with plain
    stdio: JUCE's file streams sync every file to disk, which makes hundreds of
    small files slow on a busy machine. */
inline bool writeSilentWav (const juce::File& file, juce::int64 frames, int sampleRate = 8000)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    juce::MemoryOutputStream header;
    const auto dataBytes = (juce::uint32) frames;
    header.write ("RIFF", 4);
    header.writeInt ((int) (36 + dataBytes));
    header.write ("WAVEfmt ", 8);
    header.writeInt (16);
    header.writeShort (1);     // PCM
    header.writeShort (1);     // mono
    header.writeInt (sampleRate);
    header.writeInt (sampleRate); // bytes per second
    header.writeShort (1);     // block align
    header.writeShort (8);     // bits
    header.write ("data", 4);
    header.writeInt ((int) dataBytes);

    std::unique_ptr<std::FILE, int (*) (std::FILE*)> out (std::fopen (file.getFullPathName().toRawUTF8(), "wb"), &std::fclose);
    if (out == nullptr || std::fwrite (header.getData(), 1, header.getDataSize(), out.get()) != header.getDataSize())
        return false;

    std::vector<char> silence ((size_t) std::min<juce::int64> (frames, 1 << 16), (char) 128);
    for (auto left = frames; left > 0;)
    {
        const auto n = (size_t) std::min<juce::int64> (left, (juce::int64) silence.size());
        if (std::fwrite (silence.data(), 1, n, out.get()) != n)
            return false;
        left -= (juce::int64) n;
    }

    return std::fclose (out.release()) == 0;
}

/** Writes a silent 16-bit mono file in the format its extension names (FLAC,
    AIFF, ...), through JUCE's own writers. */
inline bool writeSilentAudio (const juce::File& file, int frames, int sampleRate = 8000)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr || ! file.getParentDirectory().createDirectory() || ! file.deleteFile())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (new juce::FileOutputStream (file), sampleRate, 1, 16, {}, 0));
    if (writer == nullptr)
        return false;

    juce::AudioBuffer<float> silence (1, frames);
    silence.clear();
    return writer->writeFromAudioSampleBuffer (silence, 0, frames);
}
