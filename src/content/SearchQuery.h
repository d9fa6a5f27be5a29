#pragma once

#include <juce_core/juce_core.h>

/** One store search: what the search screens edit and the web client turns
    into a request. A plain value; every web client keeps one as its current
    search (API_Adaptor::searchQuery). */
struct SearchQuery
{
    enum SearchType
    {
        audioClips = 0,
        audioPacks = 1,
        presets = 2,
        presetPacks = 3
    };

    juce::String text;        ///< the search words as typed
    juce::String product;     ///< product whose presets are searched
    juce::String artistName;  ///< artist filter by name
    int artistId = -1;        ///< artist filter by id (-1: none); wins over artistName
    juce::String genre;
    int packId = -1;          ///< pack whose content is listed (-1: none)
    float bpmLow = 0.0f;
    float bpmHigh = 0.0f;
    juce::String type;        ///< content type filter
    bool ownedOnly = false;
    int page = 1;             ///< page to ask for
    int numPages = 1;         ///< page count of the last reply
    int searchType = audioClips;

    /** A tempo as the service expects it: up to six significant digits, no
        trailing zeros (120 for 120.0, 92.5 for 92.5). */
    static juce::String formatTempo (float bpm);
};
