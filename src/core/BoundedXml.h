#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Parses XML from untrusted text (preset files, legacy host state) with
    limits: JUCE's parser and the tree conversion recurse once per nesting
    level, so text nested too deeply, or too long, is refused up front. */
namespace BoundedXml
{
    constexpr size_t maxBytes = 16u * 1024u * 1024u;
    constexpr int maxDepth = 64;

    /** The parsed root element, or null for text that is too large, too deep,
        not well-formed, with names that are not XML names or with a processing
        instruction other than a leading XML declaration. */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    /** The element as a value tree; text content, which trees cannot hold, is skipped. */
    juce::ValueTree toValueTree (const juce::XmlElement& xml);

    /** True for a processing instruction ("<?...?>") anywhere but in a leading
        XML declaration. The program writes none, and JUCE's parser loops
        forever on one that text follows inside an element. */
    bool hasInstructionsBeyondTheDeclaration (const juce::String& text);

    /** The deepest element nesting in the text (a quick scan, no parsing). */
    int nestingDepth (const juce::String& text);

    /** False when JUCE's parser could read an element or attribute name that
        is not an XML name ("1a", "-b"): it reads such names, then its elements
        refuse them. Checked wherever the parser might see a name, also inside
        values, comments and damaged tags (the program never writes such text
        unescaped); a document type declaration is refused as well. */
    bool namesAreValid (const juce::String& text);
}
