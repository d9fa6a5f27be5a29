/*
 * Decodes from a copy one byte longer than the input, so a read just past the end stays in bounds.
 */
#include "platform/TextDecoding.h"

#include <limits>

juce::String TextDecoding::fromBytes (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    // The decoder takes an int length, so longer input is cut.
    const auto length = juce::jmin (size, (size_t) std::numeric_limits<int>::max() - 1);
    juce::MemoryBlock terminated (data, length);
    terminated.append ("", 1);
    return juce::String::createStringFromData (terminated.getData(), (int) length);
}
