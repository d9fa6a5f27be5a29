#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

/** Turns a JSON reply into a juce::ValueTree by fixed rules.

    An object becomes a tree whose properties are its plain members (number,
    text, true/false, null as a void value) and whose children are its nested
    objects and arrays, each child typed by the member's name; members are
    visited last to first, so they appear in reverse order (a name given twice
    keeps its first place and its last value). An array fills its tree with a
    child "object" per nested object or array, in order, and with a property
    "0", "1", ... holding the text form of every other element. The text is
    read as juce::JSON reads it (the same numbers, escapes and leniencies).

    The conversion takes time linear in the size of the text: the text is read
    once, every distinct name is made an identifier once, and each tree gets
    all its properties in one step (JUCE's property setter searches the
    properties already there, which made a wide object or a long array
    quadratic). Only filling the properties of a caller's own root tree in
    place (parse) still goes one property at a time; the web client takes a
    new tree from convert() instead.

    Refused as not JSON, before anything is written: nesting deeper than
    maxNestingDepth, an empty member name, a number whose integer part has
    more than maxIntegerDigits significant digits (JUCE's reader would
    overflow on it, and reads must agree with it) or an exponent of more
    than maxExponentDigits (JUCE's double reader overflows on those), an object or array of more than
    maxEntries entries, more than maxEntries objects and arrays or distinct
    member names in all, or more than maxTotalEntries entries in all. This
    keeps a hostile reply from taking more than a bounded time and memory.

    Used on the stack: construct, call parse() once on your own thread, drop.
    The thread base is never started; run() exists for a caller that wants
    the conversion done under a lock of its own. */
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

    /** A new tree of rootType converted from the text; an invalid tree when
        the text is not JSON (an empty text gives an empty tree). When given,
        tooLarge tells whether an invalid tree came from the entry bounds
        (JSON, or so far as it was read, that holds more than is taken in)
        rather than from text that is not JSON. */
    static juce::ValueTree convert (const juce::String& text, const juce::Identifier& rootType, bool* tooLarge = nullptr);

    // The rules applied to an already parsed juce::var.
    bool convertObject (const juce::var& value, juce::ValueTree tree, int depth);
    bool convertArray (const juce::var& value, juce::ValueTree tree, int depth);
    void addTypedChild (const juce::Identifier& type, juce::ValueTree& tree);
    void setIndexedProperty (const juce::String& indexText, const juce::var& element, juce::ValueTree& tree);

    void run() override;

    static constexpr int maxNestingDepth = 128;

    /** Numbers whose integer part has more significant digits are refused. */
    static constexpr int maxIntegerDigits = 18;

    /** Numbers whose exponent has more significant digits are refused. */
    static constexpr int maxExponentDigits = 9;
    static constexpr int maxEntries = 1 << 17;
    static constexpr int maxTotalEntries = 1 << 20;

    juce::CriticalSection* lock = nullptr;
    juce::ValueTree targetTree;
    juce::String jsonText;
    juce::var parsedValue;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JsonToJuceReader)
};
