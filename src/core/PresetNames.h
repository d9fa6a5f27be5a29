#pragma once

#include <juce_core/juce_core.h>

/** Preset and pack names from host states, preset files and the web service
    become file names only through here. */
namespace PresetNames
{
    /** True for a plain name that is safe as one file or folder name: not
        empty, no path separators, no "." or "..", no wildcard or control
        characters, no leading "~". */
    bool isSafe (const juce::String& name);

    /** child of folder when name is safe and the result lies inside folder;
        an empty File otherwise. */
    juce::File resolve (const juce::File& folder, const juce::String& name);

    /** The names in the order of a comparison ignoring case, each once
        (letter case aside, the first spelling kept), empty ones left out;
        a list already so is returned as it is, without sorting. */
    juce::StringArray inListOrder (juce::StringArray names);
}
