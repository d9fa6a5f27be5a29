#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** A reply of the web service as the code that acts on it judges it.

    The service names its errors "error_message" or "errorMessage"; either
    counts, wherever a reply decides what the user is told. A reply counts
    as a success only when it parsed as JSON (an empty or unreadable body is a
    failed request, never a success) and carries no error. An error key whose
    text is empty or null is no error: the service sends it so on some
    successes. An error key holding an object or a list is an error without
    a text to show. */
struct ServiceReply
{
    juce::ValueTree tree;    ///< the reply converted (JsonToJuceReader); empty when it did not parse
    bool parsed = false;     ///< the body held a JSON object or array
    bool failed = false;     ///< the reply carries an error
    juce::String error;      ///< the service's error text; may be empty when failed

    bool hasError() const noexcept  { return failed; }
    bool succeeded() const noexcept { return parsed && ! failed; }

    /** Whether a converted reply (a stored result's tree too) carries an error. */
    static bool hasErrorKey (const juce::ValueTree& tree);

    /** Converts a reply body into a new tree of the given type. */
    static ServiceReply read (const juce::String& text, const juce::Identifier& treeType);

    /** The error text of a converted reply (a stored result's tree too)
        under either key, empty when none. */
    static juce::String getErrorText (const juce::ValueTree& tree);
};
