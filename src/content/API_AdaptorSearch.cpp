// API_Adaptor: the store searches and the listings of one pack.

#include "content/API_Adaptor.h"

namespace
{
    /** The plug-in's full name as hosts show it; the audio searches send it. */
    const juce::String searchPlatform ("BV Fendril");

    // Lowest tempos searchAudio sends: a low bound of 79 adds no "bpm_low" while 80 does, and a
    // high bound of 84 adds no "bpm_high" while 85 does.
    constexpr float lowestClipTempo = 80.0f;
    constexpr float highestClipTempoFloor = 85.0f;

    // Id and name share the one field "artist". The id wins when both are set, and -1 means there
    // is none.
    juce::URL withArtist (const juce::URL& url, const SearchQuery& query)
    {
        if (query.artistId != -1)
            return url.withParameter ("artist", juce::String (query.artistId));

        if (query.artistName.isNotEmpty())
            return url.withParameter ("artist", query.artistName);

        return url;
    }

    juce::URL withIfNotEmpty (const juce::URL& url, const juce::String& name, const juce::String& value)
    {
        return value.isNotEmpty() ? url.withParameter (name, value) : url;
    }

    /** The fields the two audio searches share after their tempo fields. */
    juce::URL withFilters (const juce::URL& url, const SearchQuery& query)
    {
        auto result = withArtist (url, query);
        result = withIfNotEmpty (result, "type", query.type);
        return withIfNotEmpty (result, "genre", query.genre);
    }

    /** A pack listing replaces whatever the worker is sending (that reply is
        dropped, and nothing waits for it here) and becomes the current search,
        at page 0 until its reply's pagination is copied in. */
    void startPackListing (API_Adaptor& client, int packId, int searchType)
    {
        client.abandonRequestInFlight();

        auto& query = client.searchQuery;
        query.packId = packId;
        // At page 0 of 1, nextPage still passes its test and asks for page 1.
        query.page = 0;
        query.numPages = 1;
        query.searchType = searchType;
        query.text.clear();
    }

    juce::URL withEmailIfAny (const juce::URL& url, const juce::String& fieldName)
    {
        return withIfNotEmpty (url, fieldName, API_Adaptor::getUserEmailText());
    }
}

// Stores the query as the current search, then hands it to the method for its type. An unknown
// type sends nothing but remains stored.
void API_Adaptor::runSearch (SearchQuery query)
{
    searchQuery = std::move (query);

    // The search methods take the query by value and move it back into searchQuery, so each call
    // here works on a copy and the member is never moved onto itself.
    switch (searchQuery.searchType)
    {
        case SearchQuery::audioClips:  searchAudio (searchQuery); break;
        case SearchQuery::audioPacks:  searchPacks (searchQuery); break;
        case SearchQuery::presets:     searchPresets (searchQuery); break;
        case SearchQuery::presetPacks: searchPresetPacks (searchQuery); break;
        default: break;
    }
}

void API_Adaptor::nextPage()
{
    // Pages count from 1, so the last page equals numPages: page 2 of 3 moves on to 3, and page 3
    // of 3 returns here.
    if (searchQuery.page >= searchQuery.numPages)
        return;

    ++searchQuery.page;
    runSearch (searchQuery);
}

void API_Adaptor::searchAudio (SearchQuery query)
{
    searchQuery = std::move (query);

    // A pack id turns the search into a listing of that pack; the text, tempo, artist, type and
    // genre of the query are not sent.
    if (searchQuery.packId != -1)
    {
        // Both numbers are passed by value, so the page asked for survives startPackListing
        // setting searchQuery.page to 0.
        searchAudioInPack (searchQuery.packId, searchQuery.page);
        return;
    }

    auto url = endpoint ("audioclip/search_audio/")
                   .withParameter ("search", searchQuery.text)
                   .withParameter ("searchPlatform", searchPlatform);

    // A query whose page count is 0 goes out without a "page" field.
    if (searchQuery.numPages > 0)
        url = url.withParameter ("page", juce::String (searchQuery.page));
    if (searchQuery.bpmLow >= lowestClipTempo)
        url = url.withParameter ("bpm_low", SearchQuery::formatTempo (searchQuery.bpmLow));
    if (searchQuery.bpmHigh >= highestClipTempoFloor)
        url = url.withParameter ("bpm_high", SearchQuery::formatTempo (searchQuery.bpmHigh));

    request (withEmailIfAny (withFilters (url, searchQuery), "email"), false);
}

void API_Adaptor::searchPacks (SearchQuery query)
{
    searchQuery = std::move (query);

    // The pack search replaces whatever the worker is sending; that reply
    // is dropped by the worker, and nothing waits here for it.
    abandonRequestInFlight();

    auto url = endpoint ("pack/search/")
                   .withParameter ("search", searchQuery.text)
                   .withParameter ("searchPlatform", searchPlatform);

    if (searchQuery.numPages > 0)
        url = url.withParameter ("page", juce::String (searchQuery.page));
    // Here 0 alone means no bound, so a low tempo of 60 is sent, whereas searchAudio would leave
    // it out.
    if (searchQuery.bpmLow != 0.0f)
        url = url.withParameter ("bpm_low", SearchQuery::formatTempo (searchQuery.bpmLow));
    if (searchQuery.bpmHigh != 0.0f)
        url = url.withParameter ("bpm_high", SearchQuery::formatTempo (searchQuery.bpmHigh));

    request (withEmailIfAny (withFilters (url, searchQuery), "email"), false);
}

// Always sends product, email and page, even when empty; pack, text and the owned filter are added
// only when set.
void API_Adaptor::searchPresets (SearchQuery query)
{
    searchQuery = std::move (query);

    // The account goes as "user_email" only (second, also when empty).
    auto url = endpoint ("presets/get_presets/")
                   .withParameter ("product_name", searchQuery.product)
                   .withParameter ("user_email", getUserEmailText())
                   .withParameter ("page", juce::String (searchQuery.page));

    if (searchQuery.packId != -1)
        url = url.withParameter ("pack_id", juce::String (searchQuery.packId));

    url = withIfNotEmpty (url, "search", searchQuery.text);

    if (searchQuery.ownedOnly)
        url = url.withParameter ("owned_only", "1");

    request (url, false);
}

// Sends the search text even when it is empty, and adds the email only for a user who has one.
void API_Adaptor::searchPresetPacks (SearchQuery query)
{
    searchQuery = std::move (query);

    const auto url = endpoint ("presets/search_packs/")
                         .withParameter ("search", searchQuery.text)
                         .withParameter ("product_name", searchQuery.product)
                         .withParameter ("page", juce::String (searchQuery.page));

    request (withEmailIfAny (url, "email"), false);
}

// Also reached from searchAudio, which is how nextPage continues a pack's listing.
void API_Adaptor::searchAudioInPack (int packId, int page)
{
    // Must come before the request: it drops the one in flight and resets the query. The page goes
    // out from the argument, while searchQuery.page stays 0 for now.
    startPackListing (*this, packId, SearchQuery::audioClips);

    const auto url = endpoint ("audioclip/search_audio/")
                         .withParameter ("pack", juce::String (packId))
                         .withParameter ("search", {})
                         .withParameter ("searchPlatform", searchPlatform)
                         .withParameter ("page", juce::String (page));

    request (withEmailIfAny (url, "email"), false);
}

// Asks for the first page only. Later pages come through nextPage and searchPresets, which sends
// the pack id stored here.
void API_Adaptor::requestPresetsOfPack (int packId)
{
    startPackListing (*this, packId, SearchQuery::presets);

    const auto url = endpoint ("presets/get_presets/")
                         .withParameter ("pack_id", juce::String (packId))
                         .withParameter ("search", {})
                         .withParameter ("page", "1");

    // The account field is "user_email", as in searchPresets, but is left out here when empty.
    request (withEmailIfAny (url, "user_email"), false);
}
