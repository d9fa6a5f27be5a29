#include "core/Shared.h"
#include "editor/MessageWindow.h"
#include "platform/UrlPolicy.h"
#include "screens/AutoUpdaterUI.h"
#include "support/DesktopInput.h"
#include "support/FakeService.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"
#include "support/OpenWindows.h"

#include <gtest/gtest.h>

namespace
{
    /** A stand-in for the user's opener: records each argument list it is started with. */
    struct RecordingOpener
    {
        RecordingOpener()
        {
            folder.createDirectory();
            script.replaceWithText ("#!/bin/sh\necho \"$@\" >> '" + log.getFullPathName() + "'\n", false, false, "\n");
            script.setExecutePermission (true);
        }

        ~RecordingOpener() { folder.deleteRecursively(); }

        juce::StringArray calls() const
        {
            juce::StringArray lines;
            lines.addLines (log.loadFileAsString());
            lines.removeEmptyStrings();
            return lines;
        }

        juce::File folder { juce::File::createTempFile ("opener") };
        juce::File script { folder.getChildFile ("open.sh") }, log { folder.getChildFile ("calls.txt") };
    };

    juce::String versionList (const FakeService& fake)
    {
        const auto media = fake.baseUrl() + "media/";
        return R"([{"product": "BV Fendril", "version": 8.28, "download": ")" + media + R"(fendril-8.28.deb"},)"
               R"( {"product": "BV Ondrell", "version": "2.1", "download": ")" + media + R"(ondrell%202.1.deb"},)"
               R"( {"product": "BV Zephyr", "version": 1.5, "download": ")" + media + R"(zephyr.deb"},)"
               R"( {"product": "BV Legacy", "version": "soon", "download": ")" + media + R"(legacy.deb"},)"
               R"( {"product": "BV Escape", "version": 9, "download": ")" + media + R"(%2E%2E"}])";
    }

    class Updater : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! hasDisplay() || ! mouse.isAvailable())
                GTEST_SKIP() << "needs the test display";

            setMessageWindowsShown (false);
            updatesFolder.deleteRecursively();
            fake.becomeTheService();
            auto config = fake.config();
            config.webSiteUrl = "https://www.brevilon.example/";
            API_Adaptor::setServiceConfig (config);
            fake.script ("updates/get_all_current_versions/", FakeService::Reply::json (versionList (fake).toStdString()));

            // This product records itself without "BV "; another product under its full name.
            user.appendChild (juce::ValueTree ("Fendril").setProperty ("version", 8.28, nullptr), nullptr);
            user.appendChild (juce::ValueTree ("BVOndrell").setProperty ("version", 2.0, nullptr), nullptr);
            user.appendChild (juce::ValueTree ("BVLegacy").setProperty ("version", 3.0, nullptr), nullptr);
        }

        void TearDown() override
        {
            closeOpenWindows();
            API_Adaptor::setServiceConfig (AppConfig());
        }

        /** Opens the panel in its window and waits for its rows. */
        AutoUpdaterUI* open (int rows = 5)
        {
            openUpdaterWindow (nullptr, user);
            window = SettingsWindow::getOpenWindows().getLast();
            auto* panel = dynamic_cast<AutoUpdaterUI*> (window->getContent());
            panel->useLauncher (std::make_unique<ExternalLauncher> (opener.script.getFullPathName()));
            if (rows > 0)
            {
                EXPECT_TRUE (pumpMessagesUntil ([&] { return panel->getRows().getNumChildren() == rows && panel->getRowButton (rows - 1) != nullptr; }, 20000));
            }
            return panel;
        }

        static juce::String rowText (AutoUpdaterUI& panel, int row)
        {
            auto* b = panel.getRowButton (row);
            return b->getButtonText() + (b->isEnabled() ? "" : " (off)") + " " + juce::String (hex (b->findColour (juce::TextButton::buttonColourId)).substr (2));
        }

        DesktopInput mouse; // holds the test display; X errors are not fatal meanwhile
        FakeService fake;
        juce::ValueTree user { "userData" };
        RecordingOpener opener;
        SettingsWindow* window = nullptr;
        juce::SharedResourcePointer<MySharedData> shared;
        ScopedDefaultSkin skin;
    };
}

TEST (UpdaterTargets, InstallersArePlainFilesInsideTheUpdatesFolderOnly)
{
    updatesFolder.getChildFile ("folder.deb").createDirectory();
    updatesFolder.getChildFile ("folder.deb/keep.txt").replaceWithText ("kept");

    struct Case { const char* url; const char* name; };
    const Case cases[] = {
        { "https://cdn.example/media/fendril-8.28.deb",      "fendril-8.28.deb" },
        { "https://cdn.example/media/ondrell%202.1.deb?x=1", "ondrell 2.1.deb" },
        { "https://cdn.example/media/%2E%2E",                nullptr },
        { "https://cdn.example/media/..%2F..%2Fevil.deb",    nullptr },
        { "https://cdn.example/media/~evil.deb",             nullptr },
        { "https://cdn.example/",                            nullptr },
        { "https://cdn.example/media/folder.deb",            nullptr },
        { "https://cdn.example/media/caf%C3%A9.deb",         "caf\xc3\xa9.deb" },
        { "https://cdn.example/media/fendril-8.29%FF.deb",   nullptr },
        { "https://cdn.example/media/fendril.deb?v=%C3%28",  nullptr },
    };

    // Built as the updater builds the links of its reply.
    for (const auto& c : cases)
        EXPECT_EQ (AutoUpdaterUI::getDownloadTarget (UrlPolicy::toUrl (c.url)),
                   c.name == nullptr ? juce::File() : updatesFolder.getChildFile (juce::CharPointer_UTF8 (c.name))) << c.url;

    EXPECT_EQ (updatesFolder.getChildFile ("folder.deb/keep.txt").loadFileAsString(), "kept") << "no folder is deleted";
    updatesFolder.deleteRecursively();
}

TEST_F (Updater, RowsShowInstalledAndAvailableVersionsWithTheirAction)
{
    // A leftover installer of the product that is up to date goes.
    updatesFolder.createDirectory();
    updatesFolder.getChildFile ("fendril-8.28.deb").replaceWithText ("old");

    auto* panel = open (0);
    saveSnapshot (renderComponent (*window), "updater-checking");

    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel->getRowButton (4) != nullptr; }, 20000));
    EXPECT_EQ (fake.requestsTo ("updates/get_all_current_versions/")[0].field ("OS"), "Linux");

    struct Row { const char* link; const char* action; };
    const Row rows[] = {
        { "BV Fendril", "Up To Date (off) ffa500" },
        { "BV Ondrell", "Get Update 008000" },
        { "BV Zephyr",  "Download ffa500" },
        { "BV Legacy",  "Download ffa500" },   // "soon" reads as 0: the installed one counts as newer
        { "BV Escape",  "Download ffa500" },
    };
    for (int j = 0; j < 5; ++j)
    {
        EXPECT_EQ (panel->getLink (j)->getButtonText(), rows[j].link);
        EXPECT_EQ (rowText (*panel, j), rows[j].action) << j;
    }

    EXPECT_EQ (panel->getLink (1)->getURL().toString (false), "https://www.brevilon.example/products/BVOndrell");
    EXPECT_FLOAT_EQ (panel->getInstalledVersion ("BV Fendril"), 8.28f);
    EXPECT_FLOAT_EQ (panel->getInstalledVersion ("BV Zephyr"), 0.0f);
    EXPECT_FALSE (updatesFolder.getChildFile ("fendril-8.28.deb").exists());
    pumpMessages (100);
    saveSnapshot (renderComponent (*window), "updater-rows");

    // Installers on disk turn their rows to "Install".
    updatesFolder.getChildFile ("ondrell 2.1.deb").replaceWithText ("x");
    updatesFolder.getChildFile ("zephyr.deb").replaceWithText ("x");
    panel->updateRows();
    EXPECT_EQ (rowText (*panel, 1), "Install 0000ff");
    EXPECT_EQ (rowText (*panel, 2), "Install ffa500");

    pumpMessages (100);
    saveSnapshot (renderComponent (*window), "updater-rows-installers");
}

TEST_F (Updater, ALongListGrowsThePanel)
{
    juce::String list ("[");
    for (int i = 0; i < 25; ++i)
        list << (i > 0 ? "," : "") << R"({"product": "BV Product )" << i << R"(", "version": 1, "download": ")" << fake.baseUrl() << "media/p" << i << R"(.deb"})";
    fake.script ("updates/get_all_current_versions/", FakeService::Reply::json ((list + "]").toStdString()));

    auto* panel = open (25);
    EXPECT_EQ (panel->getHeight(), 34 + 22 * 25 + 45);
}

TEST_F (Updater, ButtonsDownloadThenShowTheInstallerWithoutRunningIt)
{
    if (! mouse.isAvailable())
        GTEST_SKIP() << "needs pointer input";

    // Something outside the Updates folder that a hostile name would reach.
    const auto sentinel = userSupportFolder.getChildFile ("config.json");
    ASSERT_TRUE (sentinel.existsAsFile());

    auto* panel = open();
    juce::Component::SafePointer<AutoUpdaterUI> alive (panel);

    // "Download" fetches the installer into the Updates folder.
    mouse.click (DesktopInput::centreOf (*panel->getRowButton (2)));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return updatesFolder.getChildFile ("zephyr.deb").existsAsFile(); }, 20000));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel->getRowButton (2)->getButtonText() == "Install"; }, 20000));

    // A name that is no file of ours fetches nothing and touches nothing.
    mouse.click (DesktopInput::centreOf (*panel->getRowButton (4)));
    pumpMessages (200);
    EXPECT_TRUE (fake.requestsTo ("media/%2E%2E").empty() && fake.requestsTo ("media/..").empty());
    EXPECT_TRUE (sentinel.existsAsFile());

    // The product link goes to the browser as one argument.
    mouse.click (DesktopInput::centreOf (*panel->getLink (2)));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return opener.calls().size() == 1; }, 20000));
    EXPECT_EQ (opener.calls()[0], "https://www.brevilon.example/products/BVZephyr");

    // "Install" shows the folder and the product page, never runs the file, and closes the window.
    const auto installer = updatesFolder.getChildFile ("zephyr.deb");
    const auto ran = updatesFolder.getChildFile ("ran");
    installer.replaceWithText ("#!/bin/sh\ntouch '" + ran.getFullPathName() + "'\n", false, false, "\n");
    installer.setExecutePermission (true);

    mouse.click (DesktopInput::centreOf (*panel->getRowButton (2)));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return opener.calls().size() == 3; }, 20000));
    auto shown = opener.calls();
    shown.remove (0);
    shown.sort (false);
    EXPECT_EQ (shown.joinIntoString ("|"), updatesFolder.getFullPathName() + "|https://www.brevilon.example/products/BVZephyr");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return alive == nullptr; }, 20000)) << "the window closes";
    EXPECT_FALSE (ran.exists());
    EXPECT_TRUE (installer.existsAsFile());
}
