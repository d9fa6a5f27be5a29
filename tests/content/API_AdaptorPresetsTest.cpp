/*
 * Checks what the client sends when it uploads and downloads presets, and what it leaves behind
 * afterwards. Both tests walk through a table, with a new client for each row, and compare the
 * request recorded by the fake service with the fields the row expects. The service keeps its
 * records from row to row, so the count is taken before a row acts and new requests are told apart
 * by it. The upload rows are independent of each other, while the download rows share the presets
 * folder and must stay in order.
 */
#include "content/WebClientFixture.h"

#include "core/MySharedData.h"
#include "dsp/FendrilProcessor.h"

#include <functional>

TEST_F (WebClientTest, PresetUploadRequests)
{
    const auto presetFile = userSupportFolder.getChildFile ("upload/Warm Pad.fx");
    presetFile.getParentDirectory().createDirectory();
    presetFile.replaceWithText ("<Preset name=\"Warm Pad\"/>");

    // Lets a row build its tree in place. A ValueTree is a handle to shared data, so what fill
    // sets is there in the tree returned.
    const auto make = [] (std::function<void (juce::ValueTree&)> fill)
    {
        juce::ValueTree preset ("meta");
        fill (preset);
        return preset;
    };

    // The fields are the complete list of names in the order sent, the values just those whose
    // content matters to the row.
    struct Row
    {
        const char* name;
        juce::ValueTree preset;
        Names fields;
        Values values;
    };

    // The order follows from how the form is built: the tree's properties first, then
    // product_version, the asset's id, the account and last the file. A version already in the
    // tree is overwritten in its place, which is why the row with 8.10 expects product_version
    // before name.
    const Row rows[] = {
        { "metadata in the tree's order, without state, owned and empty values",
          make ([] (auto& t) { t.setProperty ("name", "Warm Pad", nullptr).setProperty ("tags", "", nullptr).setProperty ("state", "<xml/>", nullptr)
                                .setProperty ("owned", true, nullptr).setProperty ("pack", "Core", nullptr); }),
          { "name", "pack", "product_version", "user_email", "preset_file" },
          { { "name", "Warm Pad" }, { "pack", "Core" }, { "product_version", "8.28" }, { "user_email", "ana@example.com" } } },

        { "an asset's id goes as \"audio_clip\"",
          make ([] (auto& t) { t.setProperty ("name", "A", nullptr); t.appendChild (juce::ValueTree ("asset").setProperty ("id", 42, nullptr), nullptr); }),
          { "name", "product_version", "audio_clip", "user_email", "preset_file" }, { { "audio_clip", "42" } } },

        { "an asset whose id is 0 is an asset too",
          make ([] (auto& t) { t.setProperty ("name", "B", nullptr); t.appendChild (juce::ValueTree ("asset").setProperty ("id", 0, nullptr), nullptr); }),
          { "name", "product_version", "audio_clip", "user_email", "preset_file" }, { { "audio_clip", "0" } } },

        { "an asset without id adds nothing",
          make ([] (auto& t) { t.setProperty ("name", "C", nullptr); t.appendChild (juce::ValueTree ("asset").setProperty ("title", "x", nullptr), nullptr); }),
          { "name", "product_version", "user_email", "preset_file" }, {} },

        { "an older version is replaced",
          make ([] (auto& t) { t.setProperty ("product_version", "8.10", nullptr).setProperty ("name", "D", nullptr); }),
          { "product_version", "name", "user_email", "preset_file" }, { { "product_version", "8.28" } } },

        { "no tree: only the account and the file", juce::ValueTree(), { "user_email", "preset_file" }, {} },
    };

    // Needed by every row, as user_email is expected even when there is no tree.
    signIn();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto before = fake.requestsTo ("presets/upload_preset/").size();

        API_Adaptor client;
        ChangeCounter changes (client);
        client.uploadPreset (row.preset, presetFile.getFullPathName());

        // Read straight after the call without running the message loop, so the version has to be
        // written before uploadPreset returns.
        if (row.preset.isValid())
            EXPECT_EQ (row.preset["product_version"].toString(), "8.28") << "the caller's tree keeps the version sent";

        const auto seen = nextRequestTo ("presets/upload_preset/", before);
        expectShape (seen, { "POST", "presets/upload_preset/", row.fields, row.values });
        // Stops the test here if there are no fields, since back() on an empty list is undefined.
        ASSERT_FALSE (seen.fields.empty());
        EXPECT_TRUE (seen.fields.back().isFile);
        EXPECT_EQ (seen.fields.back().fileName, "Warm Pad.fx");
        EXPECT_EQ (seen.fields.back().value, "<Preset name=\"Warm Pad\"/>");

        // The reply is found by the bare endpoint, without the fields that were posted.
        ASSERT_TRUE (waitForResult (client, API_Adaptor::endpoint ("presets/upload_preset/")));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return changes.count > 0; }, 2000)) << "the reply is announced";
    }
}

TEST_F (WebClientTest, PresetDownloadRequests)
{
    fake.script ("presets/download_preset/", FakeService::Reply::file ("<Preset/>"));
    // Starts with nothing on disk, otherwise a preset left there would keep the first row from
    // sending its request.
    presetsFolder.deleteRecursively();

    struct Row
    {
        const char* name;
        std::function<void (API_Adaptor&)> act;
        const char* preset;
        bool sent;
    };

    // The third row relies on the file that the first one saved, so their order matters. In the
    // second row the processor is destroyed as soon as the call returns, so the client must not
    // need it later. In the last row both spellings lead to the product Fendril, which makes the
    // second call a duplicate.
    const Row rows[] = {
        { "by product name, \"BV \" removed", [] (API_Adaptor& c) { c.downloadPreset ("Warm Pad", "BV Fendril"); }, "Warm Pad", true },
        { "for the plug-in",                  [] (API_Adaptor& c) { FendrilProcessor p; c.downloadPresetFor ("Cold Pad", &p); }, "Cold Pad", true },
        { "a file on disk is not fetched again", [] (API_Adaptor& c) { c.downloadPreset ("Warm Pad", "Fendril"); }, "Warm Pad", false },
        { "twice before it starts: once",
          [] (API_Adaptor& c) { c.downloadPreset ("Twice", "Fendril"); c.downloadPreset ("Twice", "BV Fendril"); }, "Twice", true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto before = fake.requestsTo ("presets/download_preset/").size();

        {
            API_Adaptor client;
            row.act (client);
            // When nothing should be sent, the 200 ms give a wrong request time to appear. The
            // outcome is judged by the count below.
            pumpMessagesUntil ([&] { return fake.requestsTo ("presets/download_preset/").size() > before; }, row.sent ? 5000 : 200);
            // Waiting for the end of all downloads also catches a second request in the row that
            // asks twice, as the wait above stops at the first.
            EXPECT_TRUE (pumpMessagesUntil ([&] { return ! client.isDownloading(); }, 5000));
        }

        const auto seen = fake.requestsTo ("presets/download_preset/");
        ASSERT_EQ (seen.size(), before + (row.sent ? 1 : 0));
        if (row.sent)
            expectShape (seen.back(), { "GET", "presets/download_preset/", { "preset_name", "product_name" },
                                        { { "preset_name", row.preset }, { "product_name", "Fendril" } } });

        // Holds for the row that sends nothing as well, where the file dates from the first row.
        // The folder is named without "BV ".
        EXPECT_TRUE (presetsFolder.getChildFile ("Fendril").getChildFile (juce::String (row.preset) + ".fx").existsAsFile());
    }
}
