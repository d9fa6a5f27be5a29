#include "core/BoundedXml.h"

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

std::unique_ptr<juce::XmlElement> BoundedXml::parse (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > maxBytes || nestingDepth (text) > maxDepth)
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
