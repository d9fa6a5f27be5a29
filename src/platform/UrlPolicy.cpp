#include "platform/UrlPolicy.h"

namespace
{
    bool hasUnsafeCharacters (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (c <= 0x20 || c == 0x7f || c == '\\')
                return true;
        }

        return false;
    }

    juce::String getScheme (const juce::String& urlText)
    {
        return urlText.containsIgnoreCase ("://") ? urlText.upToFirstOccurrenceOf ("://", false, false).toLowerCase()
                                                   : juce::String();
    }

    /** The text between "://" and the first "/", "?" or "#". */
    juce::String getAuthority (const juce::String& urlText)
    {
        const auto rest = urlText.fromFirstOccurrenceOf ("://", false, false);
        const auto end = rest.indexOfAnyOf ("/?#");
        return end < 0 ? rest : rest.substring (0, end);
    }
}

juce::String UrlPolicy::getHost (const juce::String& urlText)
{
    const auto scheme = getScheme (urlText);
    if ((scheme != "https" && scheme != "http") || hasUnsafeCharacters (urlText))
        return {};

    const auto authority = getAuthority (urlText);
    if (authority.containsChar ('@'))
        return {};

    juce::String host, port;
    if (authority.startsWithChar ('['))
    {
        if (! authority.containsChar (']'))
            return {};

        host = authority.upToFirstOccurrenceOf ("]", true, false);
        port = authority.fromFirstOccurrenceOf ("]", false, false);
        if (port.isNotEmpty() && ! port.startsWithChar (':'))
            return {};
    }
    else
    {
        host = authority.upToFirstOccurrenceOf (":", false, false);
        port = authority.fromFirstOccurrenceOf (":", true, false);
    }

    if (port.isNotEmpty() && ! port.substring (1).containsOnly ("0123456789"))
        return {};

    return host.toLowerCase();
}

bool UrlPolicy::isLoopbackHost (const juce::String& host)
{
    return host == "127.0.0.1" || host.equalsIgnoreCase ("localhost") || host == "[::1]";
}

bool UrlPolicy::isAllowedServiceAddress (const juce::String& urlText)
{
    const auto host = getHost (urlText);
    if (host.isEmpty())
        return false;

    const auto scheme = getScheme (urlText);
    return scheme == "https" || (scheme == "http" && isLoopbackHost (host));
}

bool UrlPolicy::isAllowedServiceAddress (const juce::URL& url)
{
    return isAllowedServiceAddress (url.toString (true));
}

bool UrlPolicy::isWebPageAddress (const juce::String& urlText)
{
    return getHost (urlText).isNotEmpty();
}
