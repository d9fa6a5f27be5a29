#pragma once

#include <juce_core/juce_core.h>

/** Bytes from outside read as text the way juce::String::createStringFromData
    reads them (UTF-8, UTF-16 with a byte order mark, else the Windows-1252
    code page), but never past the bytes given: for bytes that are only a
    UTF-8 byte order mark, that function reads one byte beyond them. */
namespace TextDecoding
{
    juce::String fromBytes (const void* data, size_t size);
}
