#include "screens/ResultFileUrl.h"

#include "platform/UrlPolicy.h"

juce::URL getResultFileUrl (const juce::ValueTree& result)
{
    static const juce::Identifier assetType ("asset"), downloadLinkId ("download_link"), previewLinkId ("preview_link");

    const auto asset = result.getChildWithName (assetType);
    const auto& source = asset.isValid() ? asset : result;

    juce::String link;
    if (source.hasProperty (downloadLinkId))
        link = source[downloadLinkId].toString();
    else if (source.hasProperty (previewLinkId))
        link = source[previewLinkId].toString();

    if (link.isEmpty() || ! UrlPolicy::isAllowedServiceAddress (link))
        return {};

    return UrlPolicy::toUrl (link);
}
