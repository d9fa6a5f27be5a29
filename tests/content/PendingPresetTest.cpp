/*
 * Runs a FendrilProcessor against a scripted FakeService to check that a preset missing from disk
 * is fetched by name, that a failed or refused fetch is reported, and that a saved preset is
 * uploaded. Each test empties presetsFolder and installs the fake before it builds the processor
 * under test. Replies come in through the message loop, so a test has to pump messages before it
 * looks at the processor or at the requests the fake recorded.
 */
#include "core/Shared.h"
#include "editor/MessageWindow.h"
#include "dsp/FendrilProcessor.h"
#include "support/FakeService.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

TEST (PendingPreset, AMissingPresetIsDownloadedAndThenLoaded)
{
    presetsFolder.deleteRecursively();

    // The service's copy of "Remote": a preset with the mix at 30 %.
    juce::String remoteFile;
    {
        FendrilProcessor author;
        author.meta.setProperty ("name", "Remote", nullptr);
        author.getParam (1)->setRealValue (30.0f);
        author.savePresetFile();
        const auto saved = author.getPresetFile ("Remote");
        remoteFile = saved.loadFileAsString();
        // Only the text in remoteFile is kept. With the file still on disk, the load below would
        // have no need to ask the service.
        saved.deleteFile();
    }

    FakeService fake;
    fake.becomeTheService();
    fake.script ("presets/download_preset/", FakeService::Reply::file (remoteFile.toStdString()));

    FendrilProcessor p;
    // Starts well away from 30, so that reading 30 later shows the downloaded state was applied.
    p.getParam (1)->setRealValue (100.0f);
    EXPECT_FALSE (p.loadPresetByName ("Remote")) << "not on disk yet: asked for";

    for (int i = 0; i < 300 && p.getCurrentPresetName() != "Remote"; ++i)
        pumpMessages (10);
    // The new name alone does not prove the load is over, so this also waits for an idle processor
    // and the mix within 0.01 of 30. If the rounds run out, the loop just ends and the
    // expectations report it.
    for (int i = 0; i < 300 && (p.isBusy() || std::abs (p.getParam (1)->getRealValue() - 30.0f) > 0.01f); ++i)
        pumpMessages (10);

    EXPECT_EQ (p.getCurrentPresetName(), "Remote");
    EXPECT_NEAR (p.getParam (1)->getRealValue(), 30.0f, 0.01f);
    EXPECT_TRUE (p.getPluginPresetFolder().getChildFile ("User/Remote.fx").existsAsFile());
    ASSERT_EQ (fake.requestsTo ("presets/download_preset/").size(), 1u);
    EXPECT_EQ (fake.requestsTo ("presets/download_preset/")[0].field ("preset_name"), "Remote");
}

TEST (PendingPreset, AFailedDownloadLoadsNothingAndLeavesNoFile)
{
    presetsFolder.deleteRecursively();
    FakeService fake;
    fake.becomeTheService();
    fake.script ("presets/download_preset/", FakeService::Reply::page (404, "<html>404 Not Found</html>"));

    FendrilProcessor p;
    p.getParam (1)->setRealValue (70.0f);
    p.loadPresetByName ("Gone");
    // Success here means that nothing changes, so there is no condition to wait for, only a fixed
    // span.
    pumpMessages (500);

    EXPECT_NE (p.getCurrentPresetName(), "Gone");
    EXPECT_FLOAT_EQ (p.getParam (1)->getRealValue(), 70.0f);
    EXPECT_EQ (p.getPresetFile ("Gone"), juce::File());
}

TEST (PendingPreset, AFailedOrRefusedDownloadIsToldAndAskedForAgain)
{
    // requestsPerAsk is what one ask adds to the fake's record: "Gone" gives 1 and then 2
    // requests, while "../Escaped" is refused before a request is made and stays at 0.
    struct Case { const char* name; const char* shown; size_t requestsPerAsk; };
    const Case cases[] = { { "Gone", "Download Failed: Gone (status 404)", 1 },
                           { "../Escaped", "Download Failed: ../Escaped (unsafe file name)", 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        presetsFolder.deleteRecursively();
        FakeService fake;
        fake.becomeTheService();
        fake.script ("presets/download_preset/", FakeService::Reply::page (404, "<html>404 Not Found</html>"));

        FendrilProcessor p;
        for (size_t ask = 1; ask <= 2; ++ask)
        {
            // A marker text, so that the second ask cannot pass on the message left by the first.
            showMessageWindow ("before");
            p.loadPresetByName (c.name);
            EXPECT_TRUE (pumpMessagesUntil ([&] { return getLastMessageWindowText() != "before"; }, 5000)) << "ask " << ask;
            EXPECT_EQ (getLastMessageWindowText(), c.shown);
            EXPECT_EQ (fake.requestsTo ("presets/download_preset/").size(), ask * c.requestsPerAsk);
        }
    }
}

TEST (PresetUpload, TheProcessorUploadsThePresetFileJustWritten)
{
    presetsFolder.deleteRecursively();
    FakeService fake;
    fake.becomeTheService();

    FendrilProcessor p;
    p.getSharedData().getUserTree().setProperty ("email", "ana@example.com", nullptr);
    p.meta.setProperty ("name", "Shared Sweep", nullptr);
    p.meta.setProperty ("tags", "dark", nullptr);
    p.getParam (1)->setRealValue (42.0f);
    p.savePresetFile();

    const auto file = p.getPresetFile ("Shared Sweep");
    ASSERT_TRUE (file.existsAsFile());
    p.webClient.uploadPreset (p.getMeta(), file.getFullPathName());

    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! fake.requestsTo ("presets/upload_preset/").empty(); }, 5000));
    const auto upload = fake.requestsTo ("presets/upload_preset/")[0];
    EXPECT_EQ (upload.method, "POST");
    EXPECT_EQ (upload.field ("name"), "Shared Sweep");
    EXPECT_EQ (upload.field ("tags"), "dark");
    EXPECT_EQ (upload.field ("product_version"), "8.28");
    EXPECT_EQ (upload.field ("user_email"), "ana@example.com");
    // The fake's field answers "<missing>" for a name the request does not carry.
    EXPECT_EQ (upload.field ("state"), "<missing>") << "the state travels only inside the file";
    ASSERT_TRUE (upload.fields.back().isFile);
    EXPECT_EQ (upload.fields.back().name, "preset_file");
    EXPECT_EQ (upload.fields.back().fileName, "Shared Sweep.fx");
    EXPECT_EQ (upload.fields.back().value, file.loadFileAsString().toStdString());
}
