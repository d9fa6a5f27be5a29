/*
 * Picks the link from the result's "asset" child when it has one, otherwise from the result
 * itself, and turns it into a URL only if the address policy allows it.
 */
#include "screens/ResultFileUrl.h"

#include "platform/UrlPolicy.h"

juce::String getResultFileLink (const juce::ValueTree& result)
{
    static const juce::Identifier assetType ("asset"), downloadLinkId ("download_link"), previewLinkId ("preview_link");

    const auto asset = result.getChildWithName (assetType);
    const auto& source = asset.isValid() ? asset : result;

    // Presence decides, not content: an empty download link still keeps the preview link from
    // being used.
    if (source.hasProperty (downloadLinkId))
        return source[downloadLinkId].toString();

    if (source.hasProperty (previewLinkId))
        return source[previewLinkId].toString();

    return {};
}

juce::URL getResultFileUrl (const juce::ValueTree& result)
{
    const auto link = getResultFileLink (result);

    if (link.isEmpty() || ! UrlPolicy::isAllowedServiceAddress (link))
        return {};

    return UrlPolicy::toUrl (link);
}
