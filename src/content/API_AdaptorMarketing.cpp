// API_Adaptor: the advert of the editor.

#include "content/API_Adaptor.h"

#include "content/ServiceReply.h"
#include "platform/UrlPolicy.h"

juce::URL API_Adaptor::advertAddress()
{
    return endpoint ("marketing/get_plugin_ad/");
}

// Without a base address an empty text is parsed in place of a reply, so nothing is sent.
juce::ValueTree API_Adaptor::fetchPluginAd()
{
    auto reply = ServiceReply::read (getBaseAddress().isEmpty() ? juce::String() : postAndRead (advertAddress(), advertTimeoutMs),
                                     "response").tree;
    queueAdvertImage (reply);
    return reply;
}

// Returns an empty URL when the reply has no "image_url"; queueAdvertImage takes that as nothing
// to download.
juce::URL API_Adaptor::getAdvertImageAddress (const juce::ValueTree& reply)
{
    return reply.hasProperty ("image_url") ? UrlPolicy::toUrl (reply["image_url"].toString()) : juce::URL();
}

void API_Adaptor::queueAdvertImage (const juce::ValueTree& reply)
{
    const auto image = getAdvertImageAddress (reply);
    // An image already cached is not downloaded again.
    if (! image.isEmpty() && ! isCachedLocally (image))
        downloadFile (image);
}
