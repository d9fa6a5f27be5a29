/*
 * Judges addresses as plain text. getHost is the gate: it gives a host only when the scheme,
 * characters, escapes and port all pass, and the address checks take an empty host as a refusal
 * before or after applying their own rule on the scheme.
 */
#include "platform/UrlPolicy.h"

#include <cstring>

namespace
{
    bool hasUnsafeCharacters (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            // Some URL readers take a backslash for a slash and would then see another host than
            // getAuthority does, so it is refused along with blanks and control characters.
            if (c <= 0x20 || c == 0x7f || c == '\\')
                return true;
        }

        return false;
    }

    juce::String getScheme (const juce::String& urlText)
    {
        // Without "://" the scheme is empty, which getHost refuses.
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

    /** Whether the percent escapes of this part decode, as juce::URL decodes
        them, to UTF-8 text without zero bytes. */
    bool decodesToText (const juce::String& part)
    {
        if (! part.containsChar ('%'))
            return true;

        const auto bytes = UrlPolicy::decodeEscapes (part);
        const auto* data = static_cast<const char*> (bytes.getData());
        // isValidString stops at a zero byte and would pass whatever follows it, so zeros are
        // searched for first.
        return std::memchr (data, 0, bytes.getSize()) == nullptr
            && juce::CharPointer_UTF8::isValidString (data, (int) bytes.getSize());
    }
}

juce::MemoryBlock UrlPolicy::decodeEscapes (const juce::String& text)
{
    juce::MemoryOutputStream bytes;

    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        // The second digit is read only when the first is a hex digit, so a text ending in "%" is
        // not read past its terminator. "%41" gives 4 and 1, hence byte 65; "%4" and "%zz" are
        // copied as they stand.
        const auto high = p[0] == '%' ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) p[1]) : -1;
        const auto low = high >= 0 ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) p[2]) : -1;

        if (low >= 0)
        {
            bytes.writeByte ((char) ((high << 4) | low));
            p += 2;
        }
        else
        {
            bytes.writeByte (*p);
        }
    }

    return bytes.getMemoryBlock();
}

bool UrlPolicy::hasTextEscapes (const juce::String& urlText)
{
    // juce::URL decodes the fragment and the query's names and values, which
    // are split at plain '&' and '=': a part of text that decodes to UTF-8
    // decodes to UTF-8 in every piece.
    const auto beforeFragment = urlText.upToFirstOccurrenceOf ("#", false, false);
    // The fragment is cut off before the query is looked for, because a "?" after "#" belongs to
    // the fragment: "a?x=1#y?z" has the query "x=1". A missing part is empty and passes.
    return decodesToText (urlText.fromFirstOccurrenceOf ("#", false, false))
        && decodesToText (beforeFragment.fromFirstOccurrenceOf ("?", false, false));
}

juce::URL UrlPolicy::toUrl (const juce::String& urlText)
{
    return hasTextEscapes (urlText) ? juce::URL (urlText) : juce::URL();
}

juce::String UrlPolicy::getHost (const juce::String& urlText)
{
    const auto scheme = getScheme (urlText);
    if ((scheme != "https" && scheme != "http") || hasUnsafeCharacters (urlText) || ! hasTextEscapes (urlText))
        return {};

    const auto authority = getAuthority (urlText);
    if (authority.containsChar ('@'))
        return {};

    juce::String host, port;
    // An IPv6 address has colons of its own, so it is split at the bracket: "[::1]:8080" gives
    // "[::1]" and ":8080". Anything but a colon after the bracket is refused.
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

    // The port still has its colon here, so the digits start at index 1; a colon with nothing
    // after it passes.
    if (port.isNotEmpty() && ! port.substring (1).containsOnly ("0123456789"))
        return {};

    return host.toLowerCase();
}

bool UrlPolicy::isLoopbackHost (const juce::String& host)
{
    // The whole host is compared, so "127.0.0.1.example.com" does not count as this machine.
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
    // Passing true keeps the query in the text, so its escapes are checked too.
    return isAllowedServiceAddress (url.toString (true));
}

bool UrlPolicy::isWebPageAddress (const juce::String& urlText)
{
    return getHost (urlText).isNotEmpty();
}

bool UrlPolicy::isSecureWebPageAddress (const juce::String& urlText)
{
    return getScheme (urlText) == "https" && isWebPageAddress (urlText) && hasTextEscapes (urlText);
}
