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
    /** The characters JUCE's parser takes into an element or attribute name. */
    bool isNameCharacter (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    juce::String readName (juce::String::CharPointerType& p)
    {
        const auto start = p;
        while (! p.isEmpty() && isNameCharacter (*p))
            ++p;

        return { start, p };
    }

    bool skipPast (juce::String::CharPointerType& p, const char* end)
    {
        const auto found = p.indexOf (juce::CharPointer_ASCII (end));
        if (found < 0)
            return false;

        p += found + (int) std::strlen (end);
        return true;
    }
}

bool BoundedXml::namesAreValid (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        if (p.getAndAdvance() != '<')
            continue;

        // Comments, sections and declarations hold no element names.
        if (p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0)
        {
            if (! skipPast (p, "-->"))
                return true;
            continue;
        }

        if (p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0)
        {
            if (! skipPast (p, "]]>"))
                return true;
            continue;
        }

        if (*p == '/' || *p == '?' || *p == '!')
            continue;

        p.incrementToEndOfWhitespace();
        if (const auto tag = readName (p); tag.isNotEmpty() && ! juce::XmlElement::isValidXmlName (tag))
            return false;

        // The attributes, up to the end of the tag: a name counts when '=' follows.
        while (! p.isEmpty() && *p != '>' && *p != '<')
        {
            const auto c = *p;

            if (c == '"' || c == '\'')
            {
                ++p;
                while (! p.isEmpty() && *p != c)
                    ++p;
                if (! p.isEmpty())
                    ++p;
            }
            else if (isNameCharacter (c))
            {
                const auto name = readName (p);
                p.incrementToEndOfWhitespace();
                if (*p == '=' && ! juce::XmlElement::isValidXmlName (name))
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    return true;
}

std::unique_ptr<juce::XmlElement> BoundedXml::parse (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > maxBytes || nestingDepth (text) > maxDepth || ! namesAreValid (text))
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
