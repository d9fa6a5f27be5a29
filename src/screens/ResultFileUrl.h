#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The address of a store result's file: read from the result's "asset"
    child when it has one, else from the result itself; its "download_link"
    when it has that key, else its "preview_link". An empty URL when the
    result names neither, or when the link is not an address the program
    fetches from (UrlPolicy). Pair it with API_Adaptor::getLocalFileFor to find
    where a download of the result lands. */
juce::URL getResultFileUrl (const juce::ValueTree& result);

/** The link that getResultFileUrl reads, as the result holds it (empty when
    it names none): a result with a link but no URL has a refused one. */
juce::String getResultFileLink (const juce::ValueTree& result);
