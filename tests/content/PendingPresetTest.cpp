#include "core/Shared.h"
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
        saved.deleteFile();
    }

    FakeService fake;
    fake.becomeTheService();
    fake.script ("presets/download_preset/", FakeService::Reply::file (remoteFile.toStdString()));

    FendrilProcessor p;
    p.getParam (1)->setRealValue (100.0f);
    EXPECT_FALSE (p.loadPresetByName ("Remote")) << "not on disk yet: asked for";

    for (int i = 0; i < 300 && p.getCurrentPresetName() != "Remote"; ++i)
        pumpMessages (10);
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
    pumpMessages (500);

    EXPECT_NE (p.getCurrentPresetName(), "Gone");
    EXPECT_FLOAT_EQ (p.getParam (1)->getRealValue(), 70.0f);
    EXPECT_EQ (p.getPresetFile ("Gone"), juce::File());
}
