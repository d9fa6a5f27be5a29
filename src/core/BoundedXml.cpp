#include "core/BoundedXml.h"

#include <cstring>

int BoundedXml::nestingDepth (const juce::String& text)
{
    int depth = 0, deepest = 0;
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        ++p;
        const auto c = *p;

        if (c == '/')
        {
            depth = juce::jmax (0, depth - 1);
        }
        else if (c != '?' && c != '!')
        {
            // An opening tag: it nests unless it closes itself.
            juce::juce_wchar previous = 0;
            while (! p.isEmpty() && *p != '>')
                previous = p.getAndAdvance();

            if (previous != '/')
                deepest = juce::jmax (deepest, ++depth);
        }
    }

    return deepest;
}

namespace
{
    using Pointer = juce::String::CharPointerType;

    /** The characters JUCE's parser takes into an element or attribute name. */
    bool isNameCharacter (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    Pointer endOfName (Pointer p)
    {
        while (isNameCharacter (*p))
            ++p;

        return p;
    }

    bool isInvalidName (Pointer start, Pointer end)
    {
        return start != end && ! juce::XmlElement::isValidXmlName (juce::String (start, end));
    }

    /** Skips what JUCE's parser skips between the parts of a tag: white space,
        comments and processing instructions; an unterminated one is entered
        and left there, as the parser does. The last search for each closing
        text is remembered, so that a text full of openings is not searched
        again and again to its end. */
    class GapSkipper
    {
    public:
        Pointer skip (Pointer p)
        {
            for (;;)
            {
                p.incrementToEndOfWhitespace();

                if (*p != '<')
                    return p;

                if (p[1] == '!' && p[2] == '-' && p[3] == '-')
                {
                    p += 4;
                    if (! comments.skipPast (p))
                        return p;
                }
                else if (p[1] == '?')
                {
                    p += 2;
                    if (! instructions.skipPast (p))
                        return p;
                }
                else
                {
                    return p;
                }
            }
        }

    private:
        struct Closing
        {
            explicit Closing (const char* t) : text (t) {}

            /** Moves p past the next closing text; false, p unmoved, when there is none. */
            bool skipPast (Pointer& p)
            {
                const auto address = p.getAddress();

                if (! searched || address < from || (found != nullptr && address > found))
                {
                    searched = true;
                    from = address;
                    found = std::strstr (address, text);
                }

                if (found == nullptr)
                    return false;

                p = Pointer (found + std::strlen (text));
                return true;
            }

            const char* text;
            bool searched = false;
            const char* from = nullptr;
            const char* found = nullptr;
        };

        Closing comments { "-->" }, instructions { "?>" };
    };
}

bool BoundedXml::hasInstructionsBeyondTheDeclaration (const juce::String& text)
{
    auto p = text.getCharPointer();
    p.incrementToEndOfWhitespace();

    if (p.compareUpTo (juce::CharPointer_ASCII ("<?xml"), 5) == 0)
    {
        const auto end = p.indexOf (juce::CharPointer_ASCII ("?>"));
        if (end < 0)
            return true;
        p += end + 2;
    }

    return p.indexOf (juce::CharPointer_ASCII ("<?")) >= 0;
}

bool BoundedXml::namesAreValid (const juce::String& text)
{
    // JUCE's parser reads entities from a document type declaration and
    // parses their text as elements: names there cannot be checked here.
    if (text.containsIgnoreCase ("<!DOCTYPE"))
        return false;

    // Where the parser is inside a tag depends on how it recovers from
    // damage (a stray quote, an unterminated comment), so every place that it
    // could take for a name is checked, in any context: a '<' before a name,
    // and a name before '=' and a quote.
    GapSkipper gaps;
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        const auto c = *p;

        if (c == '<')
        {
            auto start = p + 1;
            auto end = endOfName (start);

            if (end == start)
            {
                start = gaps.skip (start);
                end = endOfName (start);
            }

            if (isInvalidName (start, end))
                return false;

            ++p;
        }
        else if (isNameCharacter (c))
        {
            const auto start = p;
            p = endOfName (p);

            auto next = gaps.skip (p);
            if (*next == '=')
            {
                next = gaps.skip (next + 1);
                if ((*next == '"' || *next == '\'') && isInvalidName (start, p))
                    return false;
            }
        }
        else
        {
            ++p;
        }
    }

    return true;
}

std::unique_ptr<juce::XmlElement> BoundedXml::parse (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > maxBytes || nestingDepth (text) > maxDepth
         || hasInstructionsBeyondTheDeclaration (text) || ! namesAreValid (text))
        return nullptr;

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> BoundedXml::parseFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > (juce::int64) maxBytes)
        return nullptr;

    return parse (file.loadFileAsString());
}

juce::ValueTree BoundedXml::toValueTree (const juce::XmlElement& xml)
{
    if (xml.isTextElement())
        return {};

    juce::ValueTree tree (xml.getTagName());
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        tree.setProperty (xml.getAttributeName (i), xml.getAttributeValue (i), nullptr);

    for (const auto* child : xml.getChildIterator())
        if (! child->isTextElement())
            tree.appendChild (toValueTree (*child), nullptr);

    return tree;
}
