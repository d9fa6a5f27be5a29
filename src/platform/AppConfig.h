#pragma once

#include <juce_core/juce_core.h>

/** The maker's configuration: the file "config.json" in the maker folder.

    {
      "serviceBaseUrl":    "https://service.example/api/",   // web service; empty = offline
      "webSiteUrl":        "https://www.example/",
      "developerAccounts": [ "dev@example.com" ],
      "placeholderEmail":  "signed-out@brevilon.invalid",
      "crashHandler":      true
    }

    Both addresses must be HTTPS (plain HTTP only to 127.0.0.1, localhost or
    [::1]); anything else is dropped, which leaves the program offline.
    A missing, unreadable or malformed file gives the defaults; nothing is ever
    written back, so a damaged file is left for the user to mend. */
struct AppConfig
{
    juce::String serviceBaseUrl;
    juce::String webSiteUrl;
    juce::StringArray developerAccounts;
    juce::String placeholderEmail { defaultPlaceholderEmail() };
    bool installCrashHandler = true;

    static constexpr const char* fileName = "config.json";
    static juce::String defaultPlaceholderEmail() { return "signed-out@brevilon.invalid"; }

    /** Reads the configuration from a file; defaults for anything missing. */
    static AppConfig loadFrom (const juce::File& file);

    /** Parses the configuration text; defaults for anything missing or malformed. */
    static AppConfig parse (const juce::String& jsonText);

    /** True when the web service is configured with a usable address. */
    bool hasService() const { return serviceBaseUrl.isNotEmpty(); }
};
