#include "content/SearchQuery.h"

#include <charconv>

juce::String SearchQuery::formatTempo (float bpm)
{
    // Locale-independent: a host may have set a decimal comma for the process.
    char text[32] = {};
    const auto end = std::to_chars (text, text + sizeof (text) - 1, (double) bpm, std::chars_format::general, 6);
    return juce::String (text, (size_t) (end.ptr - text));
}
