#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

/** Turns a JSON reply into a juce::ValueTree by fixed rules.

    An object becomes a tree whose properties are its plain members (number,
    text, true/false, null as a void value) and whose children are its nested
    objects and arrays, each child typed by the member's name; members are
    visited last to first, so they appear in reverse order. An array fills its
    tree with a child "object" per nested object or array, in order, and
    with a property "0", "1", ... holding the text form of every other element.

    Used on the stack: construct, call parse() once on your own thread, drop.
    The thread base is never started; run() exists for a caller that wants
    the conversion done under a lock of its own.

    Texts nested deeper than maxNestingDepth, with an empty member name, or
    with a number whose integer part is longer than maxIntegerDigits are
    refused as not JSON before JUCE's parser sees them. */
class JsonToJuceReader : public juce::Thread,
                         public juce::ChangeBroadcaster
{
public:
    JsonToJuceReader();
    ~JsonToJuceReader() override;

    /** Fills tree (shared, not copied) from the text. False when the text is
        not JSON, leaving the tree untouched; an empty or blank text is true
        and writes nothing. */
    bool parse (const juce::String& text, juce::ValueTree tree);

    bool convertObject (const juce::var& value, juce::ValueTree tree, int depth);
    bool convertArray (const juce::var& value, juce::ValueTree tree, int depth);
    void addTypedChild (const juce::Identifier& type, juce::ValueTree& tree);
    void setIndexedProperty (const juce::String& indexText, const juce::var& element, juce::ValueTree& tree);

    void run() override;

    /** False for texts that JUCE's parser must not be given (see above). */
    static bool isWithinLimits (const juce::String& text);

    static constexpr int maxNestingDepth = 128;

    /** Numbers whose integer part has more significant digits are refused
        (JUCE's parser would overflow on them). */
    static constexpr int maxIntegerDigits = 18;

    juce::CriticalSection* lock = nullptr;
    juce::ValueTree targetTree;
    juce::String jsonText;
    juce::var parsedValue;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JsonToJuceReader)
};
