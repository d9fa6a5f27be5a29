#pragma once

#include <juce_core/juce_core.h>

/** Which addresses the program talks to or hands to another program.

    The web service and every download must be HTTPS; plain HTTP is allowed
    only to this machine (127.0.0.1, localhost, [::1]), which is where the
    tests run their stand-in service. Addresses with user names, passwords,
    blanks or control characters are refused outright. */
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
}
