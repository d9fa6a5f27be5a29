// FakeService: what the stand-in answers when a test scripted nothing, and
// the hostile bodies tests can script.

#include "support/FakeService.h"

#include <sstream>

namespace
{
    // Adds the surrounding quotes and escapes what is inside, so text from a request can be put
    // into a JSON body without breaking it.
    std::string quoted (const std::string& text)
    {
        return juce::JSON::toString (juce::var (juce::String (text))).toStdString();
    }

    // The entries must already be JSON, separated by commas, as they go in unescaped. The page
    // count is fixed at 3 and the page number is not clamped to it: page 5 is reported as 5 of 3.
    std::string searchPage (const std::string& listName, const std::string& entries, int page)
    {
        return "{\"" + listName + "\": [" + entries + "], \"pagination\": {\"page\": "
               + std::to_string (page) + ", \"pages\": 3}}";
    }

    /** A field as a number, 0 when missing or not a number. */
    std::string numberField (const FakeService::Recorded& request, const std::string& name)
    {
        // Printing the parsed number again keeps stray request text out of the JSON: "12abc" gives
        // 12, and the "<missing>" that field() returns gives 0.
        return std::to_string (std::atoi (request.field (name).c_str()));
    }

    // Pages count from 1, so a missing, zero, negative or unreadable page becomes page 1.
    int pageOf (const FakeService::Recorded& request)
    {
        return std::max (1, std::atoi (request.field ("page").c_str()));
    }
}

FakeService::Reply FakeService::Reply::empty()
{
    return json ("");
}

// Keeps status 200, so a client can learn of the error only from the body. Both key and text are
// escaped.
FakeService::Reply FakeService::Reply::error (const std::string& key, const std::string& text)
{
    return json ("{" + quoted (key) + ": " + quoted (text) + "}");
}

// Must list the same names that hostile() compares against, since a name without a branch there
// gets that method's fallback body.
std::vector<std::string> FakeService::Reply::hostileKinds()
{
    return { "html", "binary", "deep", "wide", "wrongTypes", "topLevelScalar", "hugeNumber", "longInteger" };
}

FakeService::Reply FakeService::Reply::hostile (const std::string& kind)
{
    if (kind == "html")
        return page (200, "<html><body>Gateway says hello</body></html>");

    // The length is passed because the text starts with a zero byte, where the constructor taking
    // a plain C string would stop and leave the body empty.
    if (kind == "binary")
        return file (std::string ("\x00\xff\xfe{\"balance\":\x01", 14));

    // Well-formed JSON, 100,000 arrays each inside the last, so it is the parser's recursion that
    // is tested and not its syntax checks.
    if (kind == "deep")
        return json (std::string (100000, '[') + std::string (100000, ']'));

    if (kind == "wide")
    {
        std::ostringstream body;
        body << "{";
        // The comma goes before every member but the first, giving {"k0":0,"k1":1 and so on up to
        // k19999.
        for (int i = 0; i < 20000; ++i)
            body << (i > 0 ? "," : "") << "\"k" << i << "\":" << i;
        body << "}";
        return json (body.str());
    }

    // This parses without error, so trouble can only show where a client reads a value and assumes
    // its type.
    if (kind == "wrongTypes")
        return json (R"({"balance": {"x": 1}, "error_message": [1, 2], "errorMessage": {"a": "b"},
                         "download_link": 42, "preview_link": [], "presets": 7, "pagination": "none",
                         "id": "seven", "userId": [null], "email": {"e": 1}})");

    if (kind == "topLevelScalar")
        return json ("\"just a string\"");

    // The largest double is about 1.8e308, so 1e999 overflows while -1e308 still fits.
    if (kind == "hugeNumber")
        return json (R"({"balance": 1e999, "preset_id": -1e308})");

    // An unsigned 64-bit integer ends near 1.8e19, well below this balance; the id beside it is an
    // ordinary number.
    if (kind == "longInteger")
        return json (R"({"balance": 99999999999999999999999, "id": 7})");

    // An unknown kind gets malformed JSON, so a mistyped name still yields a bad body and not a
    // normal answer.
    return json ("}{");
}

// Tests the path against each endpoint in turn, exactly, including the last slash:
// "clips/purchase" matches but "clips/purchase/" falls through to the plain {"ok":true}. It takes
// no lock and keeps no state, so the same request gets the same answer each time.
FakeService::Reply FakeService::defaultReply (const Recorded& request) const
{
    const auto& path = request.path;
    // Links in the replies lead back to this server, so a client that follows one ends up at the
    // "media/" branch below.
    const auto media = baseUrl().toStdString() + "media/";
    // A run of members without braces, so that each user can close the object at once or add
    // members first.
    const auto user = R"("id": 7, "userId": 7, "email": "user@example.com", "name": "Tester", "user_name": "tester",)"
                      R"( "headline": "Sound designer", "url": "https://www.example/tester", "balance": 25)";

    if (path == "customer/login/" || path == "customer/register/")
        return Reply::json (std::string ("{") + user + "}");

    // The nested balance of 25.5 differs from the outer 25, which shows which of the two a client
    // has read.
    if (path == "registration/get_user_info/")
        return Reply::json (std::string ("{") + user + R"(, "Cratewick": {"balance": 25.5}})");

    // Covers both states of a clip: 15 is not owned and has no download link, 16 is owned and has
    // one, with a fractional tempo. Only the page number follows the request; the clips are the
    // same on each page.
    if (path == "audioclip/search_audio/")
        return Reply::json (searchPage ("clips",
            R"({"id": 15, "title": "Kick Loop", "pack": "Field Kit", "pack_id": 3, "price": 1, "owned": false, "bpm": 120, "length": 4,)"
            R"( "producer": "Ana", "preview_link": ")" + media + R"(kick_p.mp3", "download_link": ""},)"
            R"({"id": 16, "title": "Snare Roll", "pack": "Field Kit", "pack_id": 3, "price": 0, "owned": true, "bpm": 92.5, "length": 8,)"
            R"( "producer": "Ana", "preview_link": ")" + media + R"(snare_p.mp3", "download_link": ")" + media + R"(snare.wav"})",
            pageOf (request)));

    if (path == "pack/search/")
        return Reply::json (searchPage ("packs",
            R"({"id": 3, "name": "Field Kit", "producer": "Ana", "price": 5, "image_link": ")" + media + R"(fieldkit.png"})",
            pageOf (request)));

    if (path == "presets/search_packs/")
        return Reply::json (searchPage ("packs",
            R"({"id": 4, "name": "Core", "price": 0, "preset_count": 12}, {"id": 5, "name": "Night Drive", "price": 4, "preset_count": 20})",
            pageOf (request)));

    if (path == "presets/get_presets/" || path == "customer/get_purchases/")
        return Reply::json (searchPage ("presets",
            R"({"id": 11, "name": "Warm Pad", "pack": "Core", "pack_id": 4, "price": 0, "owned": true, "user_name": "brevilon"},)"
            R"({"id": 12, "name": "Night Sweep", "pack": "Night Drive", "pack_id": 5, "price": 2, "owned": false, "user_name": "brevilon"})",
            pageOf (request)));

    if (path == "pack/get_pack_info/")
        return Reply::json (R"({"id": 3, "pack_name": "Field Kit", "producer": "Ana", "price": 5, "artwork_link": ")" + media + R"(fieldkit.png"})");

    if (path == "presets/get_pack/")
        return Reply::json (R"({"id": 4, "name": "Core", "price": 0, "preset_count": 12, "image_link": ")" + media + R"(core.png"})");

    if (path == "presets/list_packs/")
        return Reply::json (R"({"packs": [{"id": 4, "name": "Core"}, {"id": 5, "name": "Night Drive"}]})");

    if (path == "presets/get_preset/")
        return Reply::json (R"({"presets": [{"id": 11, "name": "Warm Pad", "pack": "Core", "price": 0, "owned": true}]})");

    if (path == "audioclip/get_audio_info/")
        return Reply::json (R"({"id": 15, "title": "Kick Loop", "pack": "Field Kit", "owned": true, "producer_id": 2,)"
                            R"( "download_link": ")" + media + R"(kick.wav", "preview_link": ")" + media + R"(kick_p.mp3"})");

    if (path == "updates/get_all_current_versions/")
    {
        // The installers of the system asked for ("Windows" or "Linux").
        const auto kind = request.field ("OS") == "Windows" ? std::string (".exe") : std::string (".deb");
        // The top level is an array, and one version is a number while the other is a string, so a
        // client has to accept both forms.
        return Reply::json (R"([{"product": "BV Fendril", "version": 8.28, "download": ")" + media + "fendril-8.28" + kind + R"("},)"
                            R"( {"product": "BV Ondrell", "version": "2.1", "download": ")" + media + "ondrell-2.1" + kind + R"("}])");
    }

    // The balance is a constant, the account's 25 less the price of 1 for clip 15. Nothing is
    // deducted, so a second purchase also reports 24.
    if (path == "clips/purchase")
        return Reply::json (R"({"balance": 24, "clip_id": )" + numberField (request, "clip_id") + "}");

    if (path == "presets/purchase/")
        return Reply::json (R"({"balance": 23, "preset_id": )" + numberField (request, "preset_id") + "}");

    if (path == "presets/purchase_pack/")
        return Reply::json (R"({"balance": 20, "pack_id": )" + numberField (request, "pack_id") + "}");

    // The name comes back as the client sent it, escaped by quoted(); a request without one gets
    // "<missing>".
    if (path == "presets/upload_preset/")
        return Reply::json (R"({"preset": {"id": 21, "name": )" + quoted (request.field ("name")) + "}}");

    // The rfind() from position 0 is a prefix test, so anything under "media/" matches. The body
    // repeats the path, as in "bytes of media/kick.wav", so a test can check which file was
    // fetched.
    if (path == "presets/download_preset/" || path == "audioclip/download/" || path.rfind ("media/", 0) == 0)
        return Reply::file ("bytes of " + path);

    if (path == "marketing/get_plugin_ad/")
        return Reply::json (R"({"image_link": ")" + media + R"(ad.png", "link": "https://www.example/fendril"})");

    // The third item has no action or action_url, so a client must cope with news that offers
    // nothing to click.
    if (path == "marketing/get_news/")
        return Reply::json (R"([{"headline": "Fendril 8.28 is out", "body": "Smoother sweeps, a sharper analyser and two new filter types.",)"
                            R"( "news_image": ")" + media + R"(news.png", "action": "Update", "action_url": "https://www.example/fendril"},)"
                            R"({"headline": "Night Drive presets", "body": "Twenty presets for slow, dark sweeps. Free this month.",)"
                            R"( "news_image": ")" + media + R"(nightdrive.png", "action": "Install", "action_url": ")" + media + R"(nightdrive.zip"},)"
                            R"({"headline": "Meet the makers", "body": "Brevilon Software at the winter fair.", "news_image": ")" + media + R"(fair.png"}])");

    if (path == "customer/view" || path == "products/")
        return Reply::page (200, "<html><body>Account</body></html>");

    // Reports, profile changes, notices, deletions and pack updates.
    return Reply();
}
