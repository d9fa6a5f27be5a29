#pragma once

#include "content/API_Adaptor.h"

#include <juce_graphics/juce_graphics.h>

/** How the screens read the stored replies of their own web client, and the
    pictures that some replies bring. Message thread. */
namespace ScreenReplies
{
    /** Drops replies older than the client's lifetime once `purgeFrom` or more
        are stored, then returns a copy of the list taken under its lock. */
    API_Adaptor::ResultList take (API_Adaptor& client, int purgeFrom);

    /** True for the reply of a request to the endpoint (its address without fields). */
    bool isReplyOf (const API_Adaptor::Result& reply, const juce::String& endpointPath);

    /** True for a finished download: its URL text begins with "file". */
    bool isFinishedDownload (const API_Adaptor::Result& reply);

    /** A field of the request that a reply answers; empty when it had none. */
    juce::String requestField (const API_Adaptor::Result& reply, const juce::String& name);

    /** True when the path's extension is one of the picture extensions (any case). */
    bool isPictureFile (const juce::String& path);

    /** The picture in the file; an invalid image when it is missing, larger
        than any picture shown could need (65 MiB: then it is not read), or
        does not decode. */
    juce::Image loadPicture (const juce::File& file);
}
