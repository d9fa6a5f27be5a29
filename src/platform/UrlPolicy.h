#pragma once

#include <juce_core/juce_core.h>

/** Which addresses the program talks to or hands to another program.

    The web service and every download must be HTTPS; plain HTTP is allowed
    only to this machine (127.0.0.1, localhost, [::1]), which is where the
    tests run their stand-in service. Addresses with user names, passwords,
    blanks or control characters are refused outright, and so are addresses
    whose query or fragment escapes bytes that are not UTF-8 text (juce::URL
    decodes those parts when it is built and cannot hold such bytes). */
namespace UrlPolicy
{
    /** The host part of an http(s) address, lower case, brackets kept for IPv6;
        empty when the address has no usable host. */
    juce::String getHost (const juce::String& urlText);

    bool isLoopbackHost (const juce::String& host);

    /** True for https:// addresses and for http:// addresses of this machine. */
    bool isAllowedServiceAddress (const juce::String& urlText);
    bool isAllowedServiceAddress (const juce::URL& url);

    /** True for any well-formed http:// or https:// address (for the browser). */
    bool isWebPageAddress (const juce::String& urlText);

    /** True for a well-formed https:// address that toUrl keeps: what a
        link taken from a reply may lead to. */
    bool isSecureWebPageAddress (const juce::String& urlText);

    /** The bytes the text stands for with its %XX escapes decoded (other
        characters as their UTF-8 bytes); '+' is left alone. */
    juce::MemoryBlock decodeEscapes (const juce::String& text);

    /** False when the query or fragment has a percent escape, or a run of
        them, that decodes to bytes that are not UTF-8 text (or to a zero byte). */
    bool hasTextEscapes (const juce::String& urlText);

    /** The text as a juce::URL; an empty one when hasTextEscapes is false.
        Every address taken from outside becomes a juce::URL through this. */
    juce::URL toUrl (const juce::String& urlText);
}
