/*
 * Builds an AppConfig by starting from the struct's defaults and replacing a field only when its
 * JSON key holds a usable value. The file loader checks existence and size, then hands the text to
 * the parser. Keys are judged separately, so one bad value leaves the others in force. Both
 * addresses end up either accepted with a closing slash or empty.
 */
#include "platform/AppConfig.h"

#include "platform/UrlPolicy.h"

namespace
{
    constexpr juce::int64 maxConfigBytes = 64 * 1024;

    juce::String normaliseBaseUrl (juce::String url)
    {
        url = url.trim();
        if (url.isEmpty())
            return {};

        // HTTPS only; plain HTTP is accepted for this machine alone.
        if (! UrlPolicy::isAllowedServiceAddress (url))
            return {};

        // An address ending in "/api" comes back ending in "/api/"; one that has the slash is
        // unchanged.
        return url.endsWithChar ('/') ? url : url + "/";
    }
}

AppConfig AppConfig::loadFrom (const juce::File& file)
{
    // A file of exactly 65536 bytes is still read; one byte more gives the defaults without
    // loading it.
    if (! file.existsAsFile() || file.getSize() > maxConfigBytes)
        return {};

    return parse (file.loadFileAsString());
}

AppConfig AppConfig::parse (const juce::String& jsonText)
{
    AppConfig config;

    juce::var root;
    if (juce::JSON::parse (jsonText, root).failed() || ! root.isObject())
        return config;

    if (const auto* obj = root.getDynamicObject())
    {
        const auto text = [obj] (const char* key) { return obj->getProperty (key).toString(); };

        if (obj->getProperty ("serviceBaseUrl").isString())
            config.serviceBaseUrl = normaliseBaseUrl (text ("serviceBaseUrl"));

        if (obj->getProperty ("webSiteUrl").isString())
            config.webSiteUrl = normaliseBaseUrl (text ("webSiteUrl"));

        if (const auto* list = obj->getProperty ("developerAccounts").getArray())
            for (const auto& entry : *list)
                if (entry.isString() && entry.toString().trim().containsChar ('@'))
                    config.developerAccounts.add (entry.toString().trim());

        if (obj->getProperty ("placeholderEmail").isString() && text ("placeholderEmail").trim().isNotEmpty())
            config.placeholderEmail = text ("placeholderEmail").trim();

        // An absent key keeps the default true, but a present null converts to false.
        if (obj->hasProperty ("crashHandler"))
            config.installCrashHandler = (bool) obj->getProperty ("crashHandler");
    }

    return config;
}
