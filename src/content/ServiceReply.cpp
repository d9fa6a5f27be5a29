/*
 * Turns a reply body into a tree and judges it once, so that callers can test the stored flags.
 * The static checks read only the top level of a tree and serve stored results as well.
 */
#include "content/ServiceReply.h"

#include "content/JsonToJuceReader.h"

namespace
{
    const juce::Identifier errorKeys[] { "error_message", "errorMessage" };
}

ServiceReply ServiceReply::read (const juce::String& text, const juce::Identifier& treeType)
{
    ServiceReply reply;
    reply.tree = juce::ValueTree (treeType);
    // The blank test comes first, so an empty body never reaches the parser.
    reply.parsed = text.containsNonWhitespaceChars() && JsonToJuceReader().parse (text, reply.tree);
    reply.failed = hasErrorKey (reply.tree);
    reply.error = getErrorText (reply.tree);
    return reply;
}

bool ServiceReply::hasErrorKey (const juce::ValueTree& tree)
{
    for (const auto& key : errorKeys)
        if (tree[key].toString().isNotEmpty() || tree.getChildWithName (key).isValid())
            return true;

    return false;
}

juce::String ServiceReply::getErrorText (const juce::ValueTree& tree)
{
    // The order of errorKeys decides when both keys hold text.
    for (const auto& key : errorKeys)
    {
        const auto text = tree[key].toString();
        if (text.isNotEmpty())
            return text;
    }

    return {};
}
