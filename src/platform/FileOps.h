#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** File attribute, delete and move calls, and the one safe way to replace a
    file's contents: write a sibling temporary file, then rename it over the
    target, so that a crash mid-write never loses what was there. */
namespace FileOps
{
    /** Writes through the callback into a temporary file next to target and
        renames it over target when the callback returned true and everything
        reached the disk. The target's folder is created when missing. */
    bool replaceFileContents (const juce::File& target,
                              const std::function<bool (juce::OutputStream&)>& writer);

    bool replaceWithText (const juce::File& target, const juce::String& text);

    bool deleteFile (const juce::File& f);
    bool deleteFolder (const juce::File& folder);
    bool moveFile (const juce::File& from, const juce::File& to);
    bool setReadOnly (const juce::File& f, bool readOnly);

    /** True when child lies strictly inside folder after resolving "." and ".."
        and symbolic links of existing parents. */
    bool isInsideFolder (const juce::File& child, const juce::File& folder);
}
