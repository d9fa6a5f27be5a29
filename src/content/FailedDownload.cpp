/*
 * Turns a failed download into a name and a message for the user. fileNameOf derives the name from
 * the result's address, and messageFor adds the reason, but only for downloads the user would have
 * asked for. An empty string from either means there is nothing to show.
 */
#include "content/FailedDownload.h"

#include "core/Shared.h"
#include "platform/TextDecoding.h"
#include "platform/UrlPolicy.h"

namespace
{
    juce::String parameterOf (const juce::URL& url, const juce::String& name)
    {
        const auto index = url.getParameterNames().indexOf (name);
        return index < 0 ? juce::String() : url.getParameterValues()[index];
    }

    // Compares the address without its parameters, so "preset_name" and the like do not prevent a
    // match. With no base address nothing counts as a preset.
    bool isPresetDownload (const juce::URL& url)
    {
        const auto base = API_Adaptor::getBaseAddress();
        return base.isNotEmpty() && url.toString (false) == base + "presets/download_preset/";
    }

    /** The target's name, or the name the address's last segment stands for (whatever its bytes). */
    juce::String targetNameOf (const juce::URL& url)
    {
        if (url.getScheme() == "file")
            return url.getLocalFile().getFileName();

        // The plus signs become spaces before the escapes are decoded, so an escaped plus
        // survives: "a+b%2Bc.wav" gives "a b+c.wav".
        const auto bytes = UrlPolicy::decodeEscapes (url.getFileName().replaceCharacter ('+', ' '));
        return TextDecoding::fromBytes (bytes.getData(), bytes.getSize());
    }

    /** Presets, clips, sample banks and pack installers: what a user asks to download. */
    bool isAskedForByTheUser (const juce::URL& url, const juce::String& targetName)
    {
        // A file target is judged by its folder, a web address by the preset path; if that fails,
        // the extension below decides.
        if (url.getScheme() == "file" ? url.getLocalFile().isAChildOf (sampleBanksFolder) : isPresetDownload (url))
            return true;

        const auto dot = targetName.lastIndexOfChar ('.');
        // The dot is kept and the case folded, so "Kick.WAV" is looked up as ".wav".
        const auto extension = dot < 0 ? juce::String() : targetName.substring (dot).toLowerCase();
        return extension == ".fx" || extension == ".zip" || audioFileExtensions.contains (extension);
    }
}

juce::String FailedDownload::fileNameOf (const API_Adaptor::Result& result)
{
    // Results without a recorded download error have no name, which also keeps messageFor silent.
    if (! result.tree.hasProperty (API_Adaptor::downloadErrorKey))
        return {};

    // A preset goes by its name, as the preset box shows it.
    if (isPresetDownload (result.url))
        return parameterOf (result.url, "preset_name");

    const auto name = targetNameOf (result.url);
    // Drops the three characters of the extension: "Warm.FX" becomes "Warm".
    if (name.endsWithIgnoreCase (".fx"))
        return name.dropLastCharacters (3);

    // Without a usable name the address stands in, minus its parameters.
    return name.isNotEmpty() ? name : result.url.toString (false);
}

juce::String FailedDownload::messageFor (const API_Adaptor::Result& result)
{
    const auto name = fileNameOf (result);
    // Other failures, such as that of an advert's ".png" image, give no message.
    if (name.isEmpty() || ! isAskedForByTheUser (result.url, targetNameOf (result.url)))
        return {};

    const auto reason = result.tree[API_Adaptor::downloadErrorKey].toString();
    // With the name "Warm" and the reason "timeout" the text is "Download Failed: Warm (timeout)";
    // without a reason the brackets are left out.
    return "Download Failed: " + name + (reason.isNotEmpty() ? " (" + reason + ")" : juce::String());
}
