/*
 * Checks the requests for packs, presets, clips and versions, together with change messages and
 * the file that a clip fetch may bring in afterwards. Each table row sets the user and the
 * scripted reply, makes one call on a fresh client, and states the fields sent, the result
 * returned and whether listeners hear of it. The loop first clears the user, the scripts and the
 * downloads folder, since all three would carry over between rows. It then looks at the request,
 * the announcement and the download in that order, because a clip's file is asked for after the
 * reply that names it.
 */
#include "content/WebClientFixture.h"

#include <functional>

namespace
{
    std::string propertyOf (const juce::ValueTree& tree, const char* key)
    {
        // An invalid tree and a valid tree without the property must look different: the first
        // gives "invalid", the second an empty string.
        return tree.isValid() ? tree[key].toString().toStdString() : "invalid";
    }

    // Replaces the whole user with one that has just this property. An empty address is not the
    // same as no property: a clip asked for by file sends "email" in the first case and leaves the
    // field out in the second.
    void setEmail (const juce::String& email)
    {
        juce::ValueTree user ("userData");
        user.setProperty ("email", email, nullptr);
        API_Adaptor::setUserTree (user);
    }
}

TEST_F (WebClientTest, CatalogueAndAssetInformationRequests)
{
    const auto placeholder = AppConfig::defaultPlaceholderEmail();
    // Links in scripted replies lead back to the fake service, so a download they cause is both
    // answered and counted.
    const auto media = fake.baseUrl() + "media/";

    // The value either leaves announcements unchecked. It is the default for rows about something
    // else, such as the clip fetches.
    enum Announced { no, yes, either };

    // The download is a path on the fake service, as in "media/kick.wav", and not a local name.
    // Left empty, it means that a row which sends a request must cause no second one.
    struct Row
    {
        const char* name;
        std::function<void()> setup;
        std::function<std::string (API_Adaptor&)> act;  ///< the caller's result, compactly
        RequestShape request;                           ///< path empty: nothing may be sent
        std::string result;
        Announced announced = either;
        std::string download = "";                      ///< the file fetched afterwards, if any
    };

    // Where a row returns timeMs, "0" means that the reply had not arrived when the call came
    // back, so the request was queued. The product name is treated differently by the calls: "BV
    // Fendril" goes out unchanged for a pack or preset but as "Fendril" for the pack list. The
    // placeholder address counts as no account for presets, so "user_email" is left out there.
    const Row rows[] = {
        { "audio pack by name", [] {}, [] (API_Adaptor& c) { c.requestPackInfoByName ("Field Kit"); return std::string(); },
          { "POST", "pack/get_pack_info/", { "name" }, { { "name", "Field Kit" } } }, "", yes },

        { "audio pack by id", [] {}, [] (API_Adaptor& c) { c.requestPackInfoById (3); return std::string(); },
          { "POST", "pack/get_pack_info/", { "id" }, { { "id", "3" } } }, "", yes },

        { "preset pack by name: the product name unchanged",
          [] {}, [] (API_Adaptor& c) { c.requestPackByName ("BV Fendril", "Core"); return std::string(); },
          { "POST", "presets/get_pack/", { "product_name", "pack_name" }, { { "product_name", "BV Fendril" }, { "pack_name", "Core" } } }, "", yes },

        { "preset pack by id", [] {}, [] (API_Adaptor& c) { c.requestPackById (4); return std::string(); },
          { "POST", "presets/get_pack/", { "pack_id" }, { { "pack_id", "4" } } }, "", yes },

        { "pack list: \"BV \" removed",
          [] {}, [] (API_Adaptor& c) { return std::to_string (c.listPacks ("BV Fendril").timeMs); },
          { "POST", "presets/list_packs/", { "product" }, { { "product", "Fendril" } } }, "0", yes },

        { "pack list: a lower-case prefix stays",
          [] {}, [] (API_Adaptor& c) { c.listPacks ("bv Fendril"); return std::string(); },
          { "POST", "presets/list_packs/", { "product" }, { { "product", "bv Fendril" } } }, "" },

        { "preset by name, waiting, signed in",
          [] { signIn(); },
          [] (API_Adaptor& c) { return propertyOf (c.requestPresetByName ("BV Fendril", "Warm Pad", true).tree.getChildWithName ("presets").getChild (0), "name"); },
          { "POST", "presets/get_preset/", { "preset_name", "product_name", "user_email" },
            { { "preset_name", "Warm Pad" }, { "product_name", "BV Fendril" }, { "user_email", "ana@example.com" } } },
          "Warm Pad", yes },

        { "preset by name, queued, placeholder account: no \"user_email\"",
          [placeholder] { setEmail (placeholder); },
          [] (API_Adaptor& c) { return std::to_string (c.requestPresetByName ("Fendril", "Warm Pad", false).timeMs); },
          { "POST", "presets/get_preset/", { "preset_name", "product_name" }, {} }, "0", yes },

        { "preset by id, placeholder account",
          [placeholder] { setEmail (placeholder); },
          [] (API_Adaptor& c) { return std::to_string (c.requestPresetById (11).timeMs); },
          { "POST", "presets/get_preset/", { "preset_id" }, { { "preset_id", "11" } } }, "0", yes },

        { "preset by id, signed in",
          [] { signIn(); }, [] (API_Adaptor& c) { c.requestPresetById (11); return std::string(); },
          { "POST", "presets/get_preset/", { "preset_id", "user_email" }, { { "user_email", "ana@example.com" } } }, "" },

        { "clip by file: an empty e-mail property is sent",
          [] { setEmail (""); },
          [] (API_Adaptor& c) { return propertyOf (c.requestAudioInfoByFile ("kick.wav", "Field Kit"), "title"); },
          { "POST", "audioclip/get_audio_info/", { "pack", "email", "filename" },
            { { "pack", "Field Kit" }, { "email", "" }, { "filename", "kick.wav" } } },
          "Kick Loop", yes },

        { "clip by file without pack or account",
          [] {}, [] (API_Adaptor& c) { return propertyOf (c.requestAudioInfoByFile ("kick.wav", ""), "id"); },
          { "POST", "audioclip/get_audio_info/", { "filename" }, {} }, "15", yes },

        { "clip by file, error reply: returned as it came",
          [this] { fake.script ("audioclip/get_audio_info/", FakeService::Reply::error ("error_message", "No Such Clip")); },
          [] (API_Adaptor& c) { return propertyOf (c.requestAudioInfoByFile ("x.wav", ""), "error_message"); },
          { "POST", "audioclip/get_audio_info/", { "filename" }, {} }, "No Such Clip", yes },

        { "clip by file, empty name: nothing",
          [] {}, [] (API_Adaptor& c) { return propertyOf (c.requestAudioInfoByFile ("", "Field Kit"), "id"); }, {}, "invalid", no },

        { "clip by id below 0: nothing",
          [] {}, [] (API_Adaptor& c) { c.requestAudioInfoById (-1, true, false); c.requestAudioInfoById (-1, false, false); return std::string(); },
          {}, "", no },

        { "clip by id, synchronous, owned: stored, not announced",
          [] { signIn(); },
          [] (API_Adaptor& c)
          {
              // The result is read straight after the call with no messages run in between, so
              // this works only if the call has waited for its reply. It is stored under the bare
              // endpoint, without the id or the other fields.
              c.requestAudioInfoById (15, true, true);
              return propertyOf (c.getResult (API_Adaptor::endpoint ("audioclip/get_audio_info/")).tree, "title");
          },
          { "POST", "audioclip/get_audio_info/", { "id", "owned", "email" }, { { "id", "15" }, { "owned", "1" }, { "email", "ana@example.com" } } },
          "Kick Loop", no },

        { "clip by id, queued: an empty e-mail is left out",
          [] { setEmail (""); }, [] (API_Adaptor& c) { c.requestAudioInfoById (15, false, false); return std::string(); },
          { "POST", "audioclip/get_audio_info/", { "id" }, {} }, "", yes },

        { "clip fetch: the full file when there is one",
          [] { setEmail (""); }, [] (API_Adaptor& c) { c.fetchAudioClip (15, "Field Kit"); return std::string(); },
          { "POST", "audioclip/get_audio_info/", { "id", "email", "pack" }, { { "id", "15" }, { "email", "" }, { "pack", "Field Kit" } } },
          "", either, "media/kick.wav" },

        { "clip fetch: else the preview",
          [this, media] { fake.script ("audioclip/get_audio_info/", FakeService::Reply::json ("{\"preview_link\": \"" + media.toStdString() + "snare_p.mp3\"}")); },
          [] (API_Adaptor& c) { c.fetchAudioClip (16, ""); return std::string(); },
          { "POST", "audioclip/get_audio_info/", { "id" }, {} }, "", either, "media/snare_p.mp3" },

        { "clip fetch: an empty full link means no file at all",
          [this, media] { fake.script ("audioclip/get_audio_info/", FakeService::Reply::json ("{\"download_link\": \"\", \"preview_link\": \"" + media.toStdString() + "hat_p.mp3\"}")); },
          [] (API_Adaptor& c) { c.fetchAudioClip (17, ""); return std::string(); },
          { "POST", "audioclip/get_audio_info/", { "id" }, {} }, "", either },

        { "clip fetch: links of the wrong type fetch nothing",
          [this] { fake.script ("audioclip/get_audio_info/", FakeService::Reply::hostile ("wrongTypes")); },
          [] (API_Adaptor& c) { c.fetchAudioClip (18, ""); return std::string(); },
          { "POST", "audioclip/get_audio_info/", { "id" }, {} }, "", either },

        { "clip fetch: a link whose query escapes bytes that are not text fetches nothing",
          [this, media] { fake.script ("audioclip/get_audio_info/", FakeService::Reply::json ("{\"download_link\": \"" + media.toStdString() + "kick.wav?name=caf%E9\"}")); },
          [] (API_Adaptor& c) { c.fetchAudioClip (19, ""); return std::string(); },
          { "POST", "audioclip/get_audio_info/", { "id" }, {} }, "", either },

        { "current versions", [] {}, [] (API_Adaptor& c) { c.requestCurrentVersions(); return std::string(); },
          { "POST", "updates/get_all_current_versions/", { "OS" }, { { "OS", "Linux" } } }, "", yes },
    };

    // Each pass clears shared state first, then lets the row's setup put back what it needs.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A user without any properties, which is what rows with an empty setup rely on.
        API_Adaptor::setUserTree (juce::ValueTree ("userData"));
        fake.clearScripts();
        row.setup();
        // A file left by an earlier row could pass for this row's download, or keep the client
        // from fetching at all.
        downloadsFolder.deleteRecursively();

        const auto before = fake.count();
        // Many rows ask the same clip or preset path, so the earlier ones are counted to find the
        // new one.
        const auto pathBefore = fake.requestsTo (row.request.path).size();
        API_Adaptor client;
        // Listens before the call so that no message is missed. Being declared after the client,
        // it is also destroyed before it.
        ChangeCounter changes (client);

        EXPECT_EQ (row.act (client), row.result);

        if (row.request.path.empty())
        {
            // Gives anything wrongly queued 200 ms to reach the service before the count is
            // compared.
            pumpMessages (200);
            EXPECT_EQ (fake.count(), before) << "nothing sent";
            continue;
        }

        expectShape (nextRequestTo (row.request.path, pathBefore), row.request);

        // Change messages arrive through the message loop, so an expected one is waited for, up to
        // five seconds, and the wait ends as soon as one is counted.
        if (row.announced == yes)
            EXPECT_TRUE (pumpMessagesUntil ([&] { return changes.count > 0; }, 5000));
        else if (row.announced == no)
        {
            // Absence cannot be waited for, so messages run for a fixed 100 ms and the count must
            // still be 0.
            pumpMessages (100);
            EXPECT_EQ (changes.count, 0);
        }

        if (! row.download.empty())
        {
            // Starting from 0 is enough here, because each download path in the table belongs to a
            // single row.
            const auto fetched = nextRequestTo (row.download, 0);
            EXPECT_EQ (fetched.method, "GET");
            // The request is seen before the file is complete, so the transfer has to end before
            // the file is read.
            EXPECT_TRUE (pumpMessagesUntil ([&] { return ! client.isDownloading(); }, 5000));
            // Takes what follows the last slash: "media/kick.wav" is looked for as "kick.wav".
            const auto file = downloadsFolder.getChildFile (juce::String (row.download).fromLastOccurrenceOf ("/", false, false));
            // The fake service answers with a text that contains the path, so this also shows that
            // the right link was followed.
            EXPECT_EQ (file.loadFileAsString().toStdString(), "bytes of " + row.download);
        }
        else
        {
            pumpMessages (100);
            // Exactly one more request than before: the one for the clip's information. A fetch of
            // an empty, mistyped or undecodable link would make it two.
            EXPECT_EQ (fake.count(), before + 1) << "no download";
        }
    }

    // The last rows may not have downloaded anything, but the folder should not survive the test
    // in either case.
    downloadsFolder.deleteRecursively();
}
