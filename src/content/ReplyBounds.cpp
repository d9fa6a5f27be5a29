/*
 * Cuts a converted reply down to a bounded copy and words the notices shown about it. The public
 * copy function clamps the limits and hands them to a Copier, whose recursion spends one node
 * budget shared by the whole tree while it adds up what was skipped.
 */
#include "content/ReplyBounds.h"

namespace
{
    struct Copier
    {
        int maxChildren, nodesLeft;
        ReplyBounds::Copy result;

        juce::ValueTree copy (const juce::ValueTree& source)
        {
            --nodesLeft;
            juce::ValueTree target (source.getType());
            target.copyPropertiesFrom (source, nullptr);

            const auto count = source.getNumChildren();
            if (count > maxChildren)
                result.longestList = juce::jmax (result.longestList, count);

            // The budget is tested before each child, so an early entry can use up what later
            // siblings need. With maxNodes 3, a root of two entries with two children each yields
            // the root, the first entry and its first child; left is 1 + 1 = 2, as children of a
            // skipped entry are not counted.
            int i = 0;
            for (; i < juce::jmin (count, maxChildren) && nodesLeft > 0; ++i)
                target.appendChild (copy (source.getChild (i)), nullptr);

            result.left += count - i;
            return target;
        }
    };
}

namespace ReplyBounds
{
    Copy copy (const juce::ValueTree& reply, int maxChildren, int maxNodes)
    {
        if (! reply.isValid())
            return {};

        Copier copier { juce::jmax (0, maxChildren), juce::jmax (1, maxNodes), {} };
        copier.result.tree = copier.copy (reply);
        return copier.result;
    }

    juce::Array<juce::ValueTree> firstChildren (const juce::ValueTree& list, int maximum)
    {
        juce::Array<juce::ValueTree> children;
        const auto count = juce::jmin (list.getNumChildren(), juce::jmax (0, maximum));
        children.ensureStorageAllocated (count);
        for (int i = 0; i < count; ++i)
            children.add (list.getChild (i));
        return children;
    }

    juce::String cutNotice (const juce::String& what, int shown, int sent)
    {
        return "The service sent " + juce::String (sent) + " " + what + ": the first " + juce::String (shown) + " are shown.";
    }

    juce::String refusedNotice (const juce::String& what)
    {
        return "The service sent more " + what + " than can be read: none are shown.";
    }
}
