#pragma once

#include <juce_core/juce_core.h>

/** Turning outside text (a URL's last segment, a name in a web reply) into a
    file of ours. A name is accepted only as one plain name: not empty, no
    folder separators ("/" or "\\"), not made only of dots, not beginning with
    "~", no control characters, at most 255 bytes, and its file must resolve
    to a place inside the intended folder. Anything else is kept as it is:
    "Nice..Preset", "a~b" and ".hidden" are names like any other.
    Escaped forms must be decoded by the caller before the check. */
namespace SafeFileNames
{
    bool isPlainName (const juce::String& name);

    /** folder / name when the name is plain and the result lies inside folder;
        an empty juce::File otherwise. */
    juce::File childInside (const juce::File& folder, const juce::String& name);
}
